// osc_f1 inside the page, whatever presenter shows osc_main: osc_main runs
// in the page under its headless presenter with a key script (the test sets
// it up through the page object each instance gets), so "Расчет" runs the
// core in an instance of its own on the exchange file copied across.  The
// dumps, the stderr lines and the exit status must be the native run's of
// the same script, and the exchange file must be gone at the end.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { useBrowser, onPrepare } = require('./support');
const { runNativeScreens, differingPixels } = require('./screens');

const CASES = [
  { name: 'calculation, graph and table',
    script: 'Down*4 Enter\n@dump results\nLeft Left Left Enter\n@dump table\nEnter\n@dump back\n' +
      'Right*3 Enter\nDown Down Enter\n' },
  // index M = 1: refused by the core, its line on stderr, osc_main goes on
  { name: 'refused by the core',
    script: 'Down Down Enter Enter "1" Enter Esc\nDown Down Enter\n@dump refused\nDown Down Enter\n' },
  // the key script runs out in the results: status 3, the file still goes
  { name: 'keys running out in the results', script: 'Down*4 Enter\n@dump results\n' },
];

describe('osc_f1 inside the page', () => {
  const web = useBrowser();

  for (const c of CASES) {
    it(c.name, async () => {
      const native = runNativeScreens('osc_main', c.script);
      const ctx = await web.browser.createBrowserContext();
      const tab = await ctx.newPage();
      try {
        // osc_main's instance gets the key script and the headless presenter
        // before its main starts; its core's instance is left as it is.
        await onPrepare(tab, 'osc_main', (run, FS, ENV, script) => {
          FS.writeFile('/keys.txt', script);
          Object.assign(ENV, { LOOPLAB_DISPLAY: 'headless', LOOPLAB_KEYS: '/keys.txt', LOOPLAB_DUMP: '/dumps' });
          window.oscMain = run;
        }, c.script);
        await tab.goto(`${web.serving.base}?program=osc_main`);
        await tab.waitForFunction(() => window.looplab.state === 'ended', { timeout: 60000 });
        const got = await tab.evaluate(() => {
          const FS = window.oscMain.FS;
          const base64 = (bytes) => {
            let s = '';
            for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
            return btoa(s);
          };
          const dumps = {};
          for (const f of FS.readdir('/dumps')) {
            if (f.endsWith('.png')) dumps[f.slice(0, -4)] = 'data:image/png;base64,' + base64(FS.readFile('/dumps/' + f));
          }
          return { status: looplab.exitStatus, stderr: looplab.stderrText(), dumps, folder: FS.readdir('.') };
        });
        assert.equal(got.status, native.status);
        assert.equal(got.stderr, native.stderr);
        assert.ok(!got.folder.some((f) => f.toLowerCase() === 'd_#@$.dat'), 'the exchange file is left');
        assert.deepEqual(Object.keys(got.dumps).sort(), Object.keys(native.dumps).sort());
        for (const [name, png] of Object.entries(native.dumps)) {
          assert.equal(await differingPixels(tab, got.dumps[name], png), 0, `${c.name}: ${name}`);
        }
      } finally {
        await ctx.close();
      }
    });
  }
});
