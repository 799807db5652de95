// The page's focus while a program runs: a click on one of the page's
// buttons leaves the focus in the input field, scrolls nothing, and loses
// neither the click nor a key pressed during it; a key typed after the end
// starts nothing; leaving a running program asks first.  Every wait is on
// the page's own state (its waits, its offered files, its end).
'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { onPrepare, openProgram, waitFor, typeLine, useBrowser } = require('./support');

// The page's pictures offered so far.
const pictures = (page) => page.$$eval('a[download$=".png"]', (as) => as.length);

// Scrolls the page to its end (the viewport is kept short so that it has
// one) and gives where it stands.
async function scrolledToEnd(page) {
  return page.evaluate(() => {
    window.scrollTo(0, document.documentElement.scrollHeight);
    return window.scrollY;
  });
}

// The centre of an element on the screen.
async function centre(page, selector) {
  const box = await (await page.$(selector)).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

const focusState = (page) => page.evaluate(() => ({ active: document.activeElement && document.activeElement.id,
  scrollY: window.scrollY }));

describe('the focus while a program runs', () => {
  const web = useBrowser({ tab: false });

  // A page of its own, short enough to scroll, its storage empty.
  async function freshTab(t) {
    const context = await web.browser.createBrowserContext();
    t.after(() => context.close());
    const page = await context.newPage();
    await page.setViewport({ width: 900, height: 420 });
    return page;
  }

  it('a click at hand speed on PrtSc with the page scrolled makes its picture and keeps the focus', async (t) => {
    const page = await freshTab(t);
    await openProgram(page, web.serving.base, 'trans_gr');
    const scrollY = await scrolledToEnd(page);
    assert.ok(scrollY > 0, 'the page scrolls');
    const at = await centre(page, '#prtsc');
    await page.mouse.move(at.x, at.y);
    // A person's click: the button is held for a tenth of a second.
    await page.mouse.down();
    await new Promise((r) => setTimeout(r, 100));
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelectorAll('a[download$=".png"]').length === 1);
    assert.deepEqual(await focusState(page), { active: 'input', scrollY });
  });

  it('a key pressed during the click reaches the program, and the click makes one picture', async (t) => {
    const page = await freshTab(t);
    await openProgram(page, web.serving.base, 'trans_gr');
    const before = await page.evaluate(() => ({ waits: looplab.waits, screen: looplab.screenPNG() }));
    const scrollY = await scrolledToEnd(page);
    const at = await centre(page, '#prtsc');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    // Space or Enter on a focused button would click it once more.
    await page.keyboard.press('Enter');
    await page.mouse.up();
    await waitFor(page, before.waits);
    await page.waitForFunction(() => document.querySelectorAll('a[download$=".png"]').length > 0);
    await page.waitForFunction(() => window.looplab.stored === true);
    assert.equal(await pictures(page), 1);
    assert.notEqual(await page.evaluate(() => looplab.screenPNG()), before.screen, 'the key reached the program');
    assert.deepEqual(await focusState(page), { active: 'input', scrollY });
  });

  it('a click on the clear button asks, and leaves the focus and the page where they were', async (t) => {
    const page = await freshTab(t);
    const asked = [];
    page.on('dialog', (d) => {
      asked.push(d.type());
      d.dismiss();
    });
    await openProgram(page, web.serving.base, 'trans_gr');
    const scrollY = await scrolledToEnd(page);
    const at = await centre(page, '#clear-kept');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await new Promise((r) => setTimeout(r, 100));
    await page.mouse.up();
    assert.deepEqual(asked, ['confirm']);
    assert.deepEqual(await focusState(page), { active: 'input', scrollY });
    // The program still takes the keys.
    const { waits } = await page.evaluate(() => ({ waits: looplab.waits }));
    await page.keyboard.press('ArrowDown');
    assert.equal((await waitFor(page, waits)).state, 'waiting');
  });

  it('a key typed after the program ended starts nothing', async (t) => {
    const page = await freshTab(t);
    // Every start of the program counted as the page prepares its instance.
    await onPrepare(page, 'osc_f1', () => { window.starts = (window.starts || 0) + 1; });
    await openProgram(page, web.serving.base, 'osc_f1');
    const ended = await page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
      stderr: looplab.stderrText(), starts: window.starts }));
    assert.equal(ended.state, 'ended');
    assert.equal(ended.starts, 1);
    for (const key of ['Enter', 'Space', 'a']) await page.keyboard.press(key);
    assert.deepEqual(await page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
      stderr: looplab.stderrText(), starts: window.starts })), ended);
    // The button itself still starts it again.
    await page.click('#again');
    await page.waitForFunction(() => window.starts === 2);
  });

  it('leaving a running program asks first; leaving an ended one does not', async (t) => {
    const page = await freshTab(t);
    const asked = [];
    page.on('dialog', (d) => {
      asked.push(d.type());
      d.accept();
    });
    await openProgram(page, web.serving.base, 'trans_tx');
    await typeLine(page, 'Иванов');
    await waitFor(page, 1);
    await openProgram(page, web.serving.base, 'osc_f1');
    assert.deepEqual(asked, ['beforeunload']);
    await page.keyboard.press('Enter');
    await page.goto(web.serving.base);
    assert.deepEqual(asked, ['beforeunload']);
  });
});
