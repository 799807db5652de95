// The canvas presenter's own behaviour in the page: a program that draws
// with delays leaves the page responsive, a key typed ahead is taken
// without a wait, and the canvas keeps one size across text and graphics.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { openProgram, waitFor, useBrowser } = require('./support');

describe('the canvas in the page', () => {
  const web = useBrowser();

  const size = () => web.page.evaluate(() => {
    const c = document.getElementById('screen');
    return { width: c.width, height: c.height, css: c.style.width + 'x' + c.style.height };
  });

  it('osc_main draws its curve with delays and the page answers meanwhile', async () => {
    await openProgram(web.page, web.serving.base, 'osc_main');
    let at = await web.page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
    const textSize = await size();
    for (let i = 0; i < 4; i++) {
      await web.page.keyboard.press('ArrowDown');
      at = await waitFor(web.page, at.waits);
    }
    // "Расчет": the core runs, then the curve is drawn point by point, 100 ms
    // a point; the page must keep answering while it is drawn.
    await web.page.keyboard.press('Enter');
    let running = 0;
    for (let i = 0; i < 10; i++) {
      const t0 = Date.now();
      const state = await web.page.evaluate(() => looplab.state);
      assert.ok(Date.now() - t0 < 1000, 'the page answered within a second');
      if (state === 'running') running++;
      if (state !== 'running') break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.ok(running > 0, 'the drawing was seen running');
    // A key typed while the curve is drawn waits for the program's next
    // read, which takes it at once: the results menu's first wait counts
    // one, not two.
    const before = await web.page.evaluate(() => looplab.waits);
    await web.page.keyboard.press('ArrowLeft');
    at = await waitFor(web.page, before);
    assert.equal(at.waits, before + 1);
    assert.deepEqual(await size(), textSize, 'one size for text and graphics');
    assert.equal(textSize.width, 640);
    assert.equal(textSize.height, 480);
  });
});
