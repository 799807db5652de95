// osc_main's "Расчет" in the page runs osc_f1 inside the page: the same
// table screen as natively, the same refusal when the core refuses the
// task, and the program goes on to its normal end.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { servePage, launchBrowser, openProgram } = require('./support');
const { runNativeScreens, runPageScreens, differingPixels } = require('./screens');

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

  for (const c of CASES) {
    it(c.name, async (t) => {
      await openProgram(page, serving.base, 'osc_main');
      if (await page.evaluate(() => looplab.screenPNG()) === null) {
        t.skip('the page shows no screen for the screen programs yet');
        return;
      }
      const native = runNativeScreens('osc_main', c.script);
      const screens = await runPageScreens(page, c.script);
      for (const [dump, png] of Object.entries(native.dumps)) {
        if (dump === 'exit') continue;
        assert.ok(screens[dump], `no screen at ${dump}`);
        assert.equal(await differingPixels(page, screens[dump], png), 0, `${c.name}: ${dump}`);
      }
      const end = await page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
        stderr: looplab.stderrText() }));
      assert.equal(end.state, 'ended');
      assert.equal(end.exitStatus, native.status);
      assert.equal(end.stderr, native.stderr);
    });
  }
});
