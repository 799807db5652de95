// osc_main's "Расчет" in the page runs osc_f1 inside the page: the same
// table screen as natively, the same refusal when the core refuses the
// task, and the program goes on to its normal end.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { openProgram, useBrowser } = require('./support');
const { runNativeScreens, runPageScreens, differingPixels, differingOnCanvas } = require('./screens');

// Each ends through the main menu's last item.
const CASES = [
  // the calculation on the defaults, its graph, the table and back
  { name: 'calculation and table',
    script: 'Down*4 Enter\n@dump results\nLeft Left Left Enter\n@dump table\nEnter\n@dump back\n' +
      'Right*3 Enter\nDown Down Enter\n' },
  // index M = 1: the core refuses the task, osc_main says why and goes on
  { name: 'refused by the core',
    script: 'Down Down Enter Enter "1" Enter Esc\nDown Down Enter\n@dump refused\nDown Down Enter\n' },
];

describe('osc_main in the page', () => {
  const web = useBrowser();

  for (const c of CASES) {
    it(c.name, async () => {
      await openProgram(web.page, web.serving.base, 'osc_main');
      assert.notEqual(await web.page.evaluate(() => looplab.screenPNG()), null, 'a screen at the start');
      const native = runNativeScreens('osc_main', c.script);
      const shown = {};
      const screens = await runPageScreens(web.page, c.script, shown);
      for (const [dump, png] of Object.entries(native.dumps)) {
        if (dump === 'exit') continue;
        assert.ok(screens[dump], `no screen at ${dump}`);
        assert.equal(await differingPixels(web.page, screens[dump], png), 0, `${c.name}: ${dump}`);
        assert.equal(await differingOnCanvas(web.page, shown[dump], png), 0, `${c.name}: ${dump} on the canvas`);
      }
      const end = await web.page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
        stderr: looplab.stderrText() }));
      assert.equal(end.state, 'ended');
      assert.equal(end.exitStatus, native.status);
      assert.equal(end.stderr, native.stderr);
    });
  }
});
