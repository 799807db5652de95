// The page around the programs: the start list, a program's address, the
// end of a run and a new start that keeps nothing of the last run.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { servePage, launchBrowser, openProgram, waitFor, typeLine } = require('./support');

// The programs of the suite, as the web module's build lists them.
const SUITE = ['osc_main', 'osc_f1', 'trans_tx', 'trans_gr', 'step_tf', 'afc_m', 'afc_a'];

describe('the page', () => {
  let serving, browser, page;
  before(async () => {
    serving = await servePage();
    browser = await launchBrowser();
    page = await browser.newPage();
  });
  after(async () => {
    if (browser) await browser.closeAll();
    if (serving) serving.server.close();
  });

  it('lists every program with a line in Russian, each starting it', async () => {
    await page.goto(serving.base);
    const items = await page.$$eval('#programs li', (lis) => lis.map((li) => ({
      name: li.querySelector('a').textContent, href: li.querySelector('a').getAttribute('href'),
      text: li.textContent })));
    assert.deepEqual(items.map((i) => i.name).sort(), [...SUITE].sort());
    for (const i of items) {
      assert.equal(i.href, `?program=${i.name}`);
      assert.match(i.text.slice(i.name.length), /[А-Яа-я]{4,}/);
    }
    await Promise.all([page.waitForNavigation(), page.click('#programs a[href="?program=step_tf"]')]);
    await page.waitForFunction(() => window.looplab.state === 'waiting');
    assert.match(await page.evaluate(() => looplab.terminalText()), /РАСЧЕТ ПЕРЕХОДНОЙ КРИВОЙ/);
  });

  it('says so for a program that is not there', async () => {
    await page.goto(`${serving.base}?program=no_such`);
    assert.match(await page.$eval('#start', (e) => e.textContent), /no_such/);
    assert.equal(await page.$eval('#start', (e) => e.hidden), false);
  });

  it('ends with the status, then starts again afresh or goes back to the list', async () => {
    await openProgram(page, serving.base, 'trans_tx');
    const first = await page.evaluate(() => looplab.terminalText());
    await typeLine(page, 'Иванов');
    await waitFor(page, 1);
    const typed = await page.evaluate(() => looplab.terminalText());
    assert.ok(typed.startsWith(first + 'Иванов\n'));
    assert.equal(await page.$eval('#ended', (e) => e.hidden), true);

    // A program that ends: osc_f1 without a task.
    await openProgram(page, serving.base, 'osc_f1');
    const ended = await page.evaluate(() => ({ state: looplab.state, status: looplab.exitStatus }));
    assert.equal(ended.state, 'ended');
    assert.notEqual(ended.status, null);
    assert.ok((await page.$eval('#ended', (e) => !e.hidden && e.textContent)).includes(`код завершения ${ended.status}`));
    const stderr = await page.evaluate(() => looplab.stderrText());
    assert.notEqual(stderr, '');

    await page.click('#again');
    await page.waitForFunction(() => window.looplab.state === 'ended');
    // The same run once more, nothing of the last one kept.
    assert.equal(await page.evaluate(() => looplab.stderrText()), stderr);
    assert.equal(await page.evaluate(() => looplab.exitStatus), ended.status);

    await Promise.all([page.waitForNavigation(), page.click('#back')]);
    await page.waitForFunction(() => !document.getElementById('start').hidden);
    assert.equal(new URL(page.url()).searchParams.get('program'), null);
  });

  it('starts a console program again with its state fresh', async () => {
    await openProgram(page, serving.base, 'step_tf');
    const start = await page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    await typeLine(page, '0');
    await waitFor(page, start.waits);
    // The run restarted from the page, while it waits in the middle.
    await page.evaluate(() => { document.getElementById('again').hidden = false; });
    await page.evaluate(() => document.getElementById('again').click());
    await page.waitForFunction(() => window.looplab.state === 'waiting');
    const again = await page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    assert.deepEqual(again, start);
  });

  it('keeps the focus in its field, where typed keys make the line', async () => {
    await openProgram(page, serving.base, 'step_tf');
    const start = await page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    // A click elsewhere on the page leaves the focus where typing lands.
    await page.mouse.click(5, 300);
    await page.waitForFunction(() => document.activeElement === document.getElementById('input'));
    // Keys with their key events this time, a mistake taken back.
    await page.keyboard.type('12');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await waitFor(page, start.waits);
    assert.ok((await page.evaluate(() => looplab.terminalText())).startsWith(start.text + '1\n'));
  });
});
