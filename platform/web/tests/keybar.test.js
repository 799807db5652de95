// The key bar under the canvas: its buttons, clicked with the mouse or
// tapped on a phone, drive a screen program to the same screens as the
// keyboard's keys (the native headless dumps of the same key script), each
// enabled where the screen takes its key; on a phone the bar stands under
// the canvas, in view, and nothing is wider than the screen.
'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { openProgram, waitFor, useBrowser } = require('./support');
const { parseScript, runNativeScreens, differingPixels, canvasPNG, differingOnCanvas } = require('./screens');

// trans_gr through every key of its bar but PrtSc (which the tests of the
// kept files press): the calculation with three controllers, the tuning on
// the graph, the exact responses, the table and the results.
const SCRIPT = '@dump start\nDown Enter\n@dump pid\n"9" Backspace "8" Home Right Del End Left Enter\n@dump edited\nEsc\n' +
  'Down Space Down Space Down Down Enter\n@dump graph\nTab "2" PgUp\n@dump tuned\n"1" "0" "3" PgDn Up Left Right\n' +
  '@dump tuned_more\nF2\n@dump exact\nEnter\n@dump graph_v\nEnter\n@dump table\nEnter Enter\n@dump results\nDown*5 Enter\n';

const HOW = [
  { what: 'clicked', viewport: { width: 1024, height: 900 }, press: (page, el) => el.click() },
  { what: 'tapped on a phone', viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    press: (page, el) => el.tap() },
];

// Presses the script's keys on the bar's buttons (the button of a key
// found by its key or text; text the bar has no key for typed), each
// followed by the program's next wait; the page's screens and the canvas at
// each dump.
async function runOnBar(page, script, press) {
  const screens = {};
  const shown = {};
  const enabled = {};
  for (const step of parseScript(script)) {
    if (step.dump) {
      screens[step.dump] = await page.evaluate(() => looplab.screenPNG());
      shown[step.dump] = await canvasPNG(page);
      enabled[step.dump] = await page.$$eval('#keybar button', (bs) => bs.filter((b) => !b.disabled).map((b) => b.dataset.name));
      continue;
    }
    const keys = step.key ? [['key', step.key === 'Space' ? ' ' : step.key]] : [...step.text].map((c) => ['text', c]);
    for (const [kind, value] of keys) {
      const { state, waits } = await page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
      if (state === 'ended') break;
      const selector = kind === 'key' && value !== ' ' ? `#keybar button[data-key="${value}"]`
        : `#keybar button[data-text="${value}"]`;
      const button = await page.$(selector);
      // Text the bar has no key for comes from the keyboard (a phone's own).
      if (kind === 'text' && !button) await page.keyboard.sendCharacter(value);
      else {
        assert.ok(button, `the bar has ${selector}`);
        // The screen waiting takes the key: its button is enabled.
        assert.equal(await button.evaluate((b) => b.disabled), false, `${selector} enabled at ${JSON.stringify(step)}`);
        await press(page, button);
      }
      if ((await waitFor(page, waits)).state === 'waiting') {
        assert.equal(await page.evaluate(() => document.activeElement.id), 'input', 'the focus stays in the field');
      }
    }
  }
  return { screens, shown, enabled };
}

describe('the key bar', () => {
  const web = useBrowser({ tab: false });
  const native = runNativeScreens('trans_gr', SCRIPT);

  for (const how of HOW) {
    it(`its buttons ${how.what} drive trans_gr as the keys do`, async (t) => {
      const context = await web.browser.createBrowserContext();
      t.after(() => context.close());
      const page = await context.newPage();
      await page.setViewport(how.viewport);
      await openProgram(page, web.serving.base, 'trans_gr');
      const layout = await page.evaluate(() => {
        const c = document.getElementById('screen').getBoundingClientRect();
        const b = document.getElementById('keybar').getBoundingClientRect();
        return { canvasBottom: c.bottom, barTop: b.top, barBottom: b.bottom, innerHeight: window.innerHeight,
          overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth };
      });
      assert.ok(layout.barTop >= layout.canvasBottom, 'the bar under the canvas');
      assert.ok(layout.barBottom <= layout.innerHeight, 'the bar in view');
      assert.equal(layout.overflow, 0, 'nothing wider than the viewport');
      const { screens, shown, enabled } = await runOnBar(page, SCRIPT, how.press);
      // The bar follows the screen: the menu marks with Space and has no
      // tuning; the graph tunes (Tab, 0-3, PgUp/PgDn, F2); F1 and PrtSc
      // everywhere.
      const TUNING = ['tab', '0', '1', '2', '3', 'pgup', 'pgdn', 'f2'];
      for (const k of ['up', 'down', 'enter', 'space', 'f1', 'prtsc']) assert.ok(enabled.start.includes(k), `menu: ${k}`);
      for (const k of TUNING) assert.ok(!enabled.start.includes(k), `menu: no ${k}`);
      for (const k of [...TUNING, 'up', 'down', 'f1', 'prtsc']) assert.ok(enabled.graph.includes(k), `graph: ${k}`);
      const names = Object.keys(native.dumps).filter((n) => n !== 'exit');
      assert.equal(names.length, parseScript(SCRIPT).filter((s) => s.dump).length, native.stderr);
      for (const name of names) {
        assert.ok(screens[name], `no screen at ${name}`);
        assert.equal(await differingPixels(page, screens[name], native.dumps[name]), 0, name);
        assert.equal(await differingOnCanvas(page, shown[name], native.dumps[name]), 0, `${name} on the canvas`);
      }
      assert.equal(await page.evaluate(() => looplab.exitStatus), native.status);
    });
  }
});
