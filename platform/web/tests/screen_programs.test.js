// The screen programs in the page through their main paths by key presses:
// each screen the same as the native headless dump of the same keys, pixel
// for pixel, both the page's picture of it and the canvas's own pixels, and
// the same end.  (osc_main has its own file.)
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { openProgram, useBrowser } = require('./support');
const { runNativeScreens, runPageScreens, differingPixels, differingOnCanvas } = require('./screens');

const PATHS = [
  { program: 'trans_gr', script: '@dump start\nDown Enter\n@dump pid\nEsc Down*4 Enter\n@dump graph_z\n' +
      'Right Enter\n@dump graph_v\nEnter\n@dump table\nEnter Enter\n@dump results\nEsc\n' },
  // A fourth-order object at fр = 9999999999: numbers beyond Real's range,
  // refused with the red line (no flags in the page, the checks of Real).
  { program: 'trans_gr', name: 'trans_gr, a run beyond the range',
    script: 'Enter\nDown Down "4" Enter Down*4 "1" Enter\n@dump object\n' +
      'Esc Down Enter "9999999999" Enter Esc Down*4 Enter\n@dump refused\nDown Enter\n' },
  // The keys of trans_gr's graphs: the page reaches each one as the window
  // does, and draws the tuned curves and the exact responses alike.
  { program: 'trans_gr', name: 'trans_gr, tuning on the graph',
    script: 'Down*2 Space Down Space Down*2 Enter\n@dump graph_z\nF2\n@dump exact\nUp\n@dump up\n' +
      'Tab "2" PgDn\n@dump pgdn\nTab "3" PgUp Tab "0" Down\n@dump keys\nEnter\n@dump graph_v\nF2\n@dump exact_v\n' +
      'Enter\nEnter Enter\n@dump results\nEsc\n' },
  { program: 'afc_m', script: '@dump start\nDown*3 Enter Enter\n@dump graph\nEnter\n@dump table\nEnter\n@dump work\nEsc\n' },
  // Help on F1 in the page: over the menu and over a graph, then the screen back.
  { program: 'trans_gr', name: 'trans_gr, help on F1',
    script: '@dump start\nF1\n@dump help\nSpace\n@dump back\nDown*5 Enter\n@dump graph_z\nF1\n@dump graph_help\n' +
      'Enter\n@dump graph_back\nEnter\n@dump graph_v\nEnter Enter Enter\n@dump results\nEsc\n' },
  { program: 'afc_m', name: 'afc_m, help on F1',
    script: '@dump start\nF1\n@dump help\nEsc\nDown*3 Enter Enter\n@dump graph\nF1\n@dump graph_help\nLeft\n' +
      '@dump graph_back\nEnter\n@dump table\nEnter\n@dump work\nEsc\n' },
  { program: 'afc_a', script: '@dump start\nDown*3 Enter\n@dump graph\nEnter\n@dump table\nEnter\n@dump work\nEsc\n' },
];

describe('screen programs in the page', () => {
  const web = useBrowser({ tab: false });

  for (const { program, name, script } of PATHS) {
    it(name || program, async (t) => {
      // A browser context of its own: the page's folder starts empty, as the
      // native run's does (the suite's object of an earlier path would
      // otherwise open the next program).
      const context = await web.browser.createBrowserContext();
      t.after(() => context.close());
      const page = await context.newPage();
      await openProgram(page, web.serving.base, program);
      assert.notEqual(await page.evaluate(() => looplab.screenPNG()), null, 'a screen at the start');
      const native = runNativeScreens(program, script);
      const shown = {};
      const screens = await runPageScreens(page, script, shown);
      const names = Object.keys(native.dumps).filter((n) => n !== 'exit');
      assert.ok(names.length > 1, native.stderr);
      for (const name of names) {
        assert.ok(screens[name], `no screen at ${name}`);
        assert.equal(await differingPixels(page, screens[name], native.dumps[name]), 0, `${program}: ${name}`);
        // What the student sees: the canvas itself.
        assert.equal(await differingOnCanvas(page, shown[name], native.dumps[name]), 0,
          `${program}: ${name} on the canvas`);
      }
      const end = await page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
        stderr: looplab.stderrText() }));
      assert.equal(end.state, 'ended');
      assert.equal(end.exitStatus, native.status);
      assert.equal(end.stderr, native.stderr);
    });
  }
});
