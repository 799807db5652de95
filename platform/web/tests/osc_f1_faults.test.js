// osc_f1 started from the page's list on a task already in its folder: a
// numeric fault that natively ends it with a run-time error must end it the
// same way in the page, where WebAssembly has no traps, and a task it
// refuses must be refused alike.  Status, stderr, what it wrote and the
// exchange file afterwards must be the native run's.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { useBrowser, onPrepare } = require('./support');

const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.resolve(__dirname, '../../../build/bin');
const EXCHANGE = 'd_#@$.dat';

// One value a line: criterion, m, b0, n, a0, K, TAU, index, law, W0, DELTA_W,
// N_W.  The object W = 1 under PI control.
const task = (index, w0, step) => ['1', '0', '1', '0', '1', '1', '0', index, '1', w0, step, '5'].join('\n') + '\n';
const CASES = [
  { name: 'a frequency whose square underflows (207)', task: task('1.5', '1e-30', '1e-30') },
  { name: 'a frequency step beyond the range (205)', task: task('1.5', '1e30', '3e38') },
  { name: 'an index the core refuses', task: task('1', '0.1', '0.1') },
  { name: 'a finished table', task: task('1.5', '0.1', '0.1') },
];

function runNative(text) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-native-osc_f1-'));
  try {
    fs.writeFileSync(path.join(dir, EXCHANGE), text);
    const r = childProcess.spawnSync(path.join(NATIVE_BIN, 'osc_f1'), [], {
      cwd: dir, input: Buffer.alloc(0), timeout: 60000,
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' },
    });
    return { status: r.status, stdout: r.stdout.toString('utf8'), stderr: r.stderr.toString('utf8'),
      exchange: fs.readFileSync(path.join(dir, EXCHANGE), 'latin1') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

describe('osc_f1 in the page ends and refuses as natively', () => {
  const web = useBrowser({ tab: false });

  for (const c of CASES) {
    it(c.name, async () => {
      const native = runNative(c.task);
      const ctx = await web.browser.createBrowserContext();
      const tab = await ctx.newPage();
      try {
        // The task is put in osc_f1's folder before its main starts.
        await onPrepare(tab, 'osc_f1', (run, FS, ENV, task) => {
          FS.writeFile(task.name, task.text);
          window.core = run;
        }, { name: EXCHANGE, text: c.task });
        await tab.goto(`${web.serving.base}?program=osc_f1`);
        await tab.waitForFunction(() => window.looplab.state === 'ended', { timeout: 60000 });
        const got = await tab.evaluate((name) => {
          const bytes = window.core.FS.readFile(name);
          let exchange = '';
          for (const b of bytes) exchange += String.fromCharCode(b);
          return { status: looplab.exitStatus, stderr: looplab.stderrText(), terminal: looplab.terminalText(), exchange };
        }, EXCHANGE);
        assert.equal(got.status, native.status);
        assert.equal(got.stderr, native.stderr);
        assert.equal(got.exchange, native.exchange);
        // The terminal holds both streams; what osc_f1 wrote on stdout is there.
        assert.ok(got.terminal.includes(native.stdout), `${got.terminal}\n---\n${native.stdout}`);
      } finally {
        await ctx.close();
      }
    });
  }
});
