// The console programs in the page's terminal, through the dialogs their
// native tests keep (<folder>/tests/dialogs/NAME.in): one line typed at each
// wait, and the page's transcript, stderr and exit status compared with the
// native program's run of the same input.  Each typed line must stand right
// after the text written before its read (echoed after its prompt), and the
// transcript without the echoes must be the native one byte for byte.  A
// dialog that natively ends by closing the input ends in the page waiting
// for the next line (there is no end of input in a page).
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { ROOT, onPrepare, openProgram, runDialog, runNative, typeLine, useBrowser, waitFor } = require('./support');

const END_OF_INPUT = 2;

const PROGRAMS = [
  { program: 'trans_tx', dialogs: path.join(ROOT, 'transient_text/tests/dialogs') },
  { program: 'step_tf', dialogs: path.join(ROOT, 'step_response/tests/dialogs') },
];

function inputLines(file) {
  const text = fs.readFileSync(file, 'utf8');
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

describe('console programs in the page', () => {
  const web = useBrowser();

  for (const { program, dialogs } of PROGRAMS) {
    const names = fs.readdirSync(dialogs).filter((f) => f.endsWith('.in')).map((f) => f.slice(0, -3)).sort();
    it(`${program} has stored dialogs`, () => assert.ok(names.length > 0));
    for (const name of names) {
      it(`${program} ${name}`, async () => {
        const input = path.join(dialogs, name + '.in');
        const native = runNative(program, input);
        const got = await runDialog(web.page, web.serving.base, program, inputLines(input));
        if (native.status === END_OF_INPUT) {
          // Natively the input ran out at a read: the page waits there instead.
          assert.equal(got.state, 'waiting');
          assert.equal(got.exitStatus, null);
          assert.equal(got.stderr, '');
          // The native end of input closes an open prompt's line first.
          const closed = got.withoutEchoes.endsWith('\n') ? got.withoutEchoes : got.withoutEchoes + '\n';
          assert.equal(closed, native.stdout);
        } else {
          assert.equal(got.state, 'ended');
          assert.equal(got.exitStatus, native.status);
          assert.equal(got.stderr, native.stderr);
          assert.equal(got.withoutEchoes, native.stdout);
        }
      });
    }
  }

  // Yes and no typed on the Russian layout ("д", "да", "н", "нет", any case)
  // run the dialog as the Latin letters do: the page's transcript is the
  // native run of the Latin answers.
  const YES = ['д', 'Д', 'да', 'ДА'];
  const NO = ['н', 'Н', 'нет'];
  for (const [program, dialogs, name] of [
    ['trans_tx', PROGRAMS[0].dialogs, 'closed_own'], ['step_tf', PROGRAMS[1].dialogs, 'failed_check']]) {
    it(`${program} ${name} answered in Russian`, async () => {
      const input = path.join(dialogs, name + '.in');
      const native = runNative(program, input);
      let yes = 0;
      let no = 0;
      const lines = inputLines(input).map((line) => {
        if (line === 'Y' || line === 'y') return YES[yes++ % YES.length];
        if (line === 'N' || line === 'n') return NO[no++ % NO.length];
        return line;
      });
      assert.ok(yes > 0 && no > 0);
      const got = await runDialog(web.page, web.serving.base, program, lines);
      assert.equal(got.state, 'ended');
      assert.equal(got.exitStatus, native.status);
      assert.equal(got.withoutEchoes, native.stdout);
    });
  }

  // osc_f1 started on its own in the page finds no task in its folder, as
  // natively in an empty folder, and ends with the same status; where the
  // native core writes one English line on stderr for osc_main's log, the
  // page tells the student in one Russian line that the core is osc_main's.
  it('osc_f1 without a task', async () => {
    const native = runNative('osc_f1', null);
    await openProgram(web.page, web.serving.base, 'osc_f1');
    const got = await web.page.evaluate(() => ({ state: looplab.state, exitStatus: looplab.exitStatus,
      stdout: looplab.terminalText(), stderr: looplab.stderrText(),
      red: document.getElementById('stderr').hidden }));
    assert.equal(got.state, 'ended');
    assert.notEqual(native.status, 0);
    assert.notEqual(native.stderr, '');
    assert.equal(got.exitStatus, native.status);
    assert.equal(got.stderr, '', 'no red English line');
    assert.equal(got.red, true);
    assert.equal(got.stdout.split('\n').length, 2, 'one line');
    assert.match(got.stdout, /^osc_f1 .*[А-Яа-я]{4,}.*osc_main.*d_#@\$\.dat.*\n$/);
  });
});

// The terminal shows stdout and stderr in the order the program wrote them,
// as a terminal shows the native program's two streams: step_tf's printer
// out of reach gives its error line right after the question to print, and
// the dialog goes on under it.  The page's terminal, the echoes taken out,
// is the native run with both streams into one pipe; the error line stands
// in red.
describe('stdout and stderr in the page\'s terminal', () => {
  const web = useBrowser();
  const PRINTER = 'missing/prn.txt';

  // The terminal as the student sees it once the page has drawn it: its
  // text, and the text of its red parts.
  const terminal = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const t = document.getElementById('terminal');
    resolve({ text: t.textContent, red: [...t.querySelectorAll('.err')].map((e) => e.textContent).join('') });
  })));

  it('step_tf with its printer out of reach', async () => {
    const input = path.join(PROGRAMS[1].dialogs, 'stars.in');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-native-merged-'));
    let merged, separate;
    try {
      const out = fs.openSync(path.join(dir, 'merged.txt'), 'w');
      const env = { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LOOPLAB_PRINTER: PRINTER };
      const bin = path.join(process.env.LOOPLAB_BIN_DIR || path.join(ROOT, 'build/bin'), 'step_tf');
      childProcess.spawnSync(bin, [], { cwd: dir, env, input: fs.readFileSync(input), stdio: ['pipe', out, out],
        timeout: 60000 });
      fs.closeSync(out);
      merged = fs.readFileSync(path.join(dir, 'merged.txt'), 'utf8');
      separate = childProcess.spawnSync(bin, [], { cwd: dir, env, input: fs.readFileSync(input), timeout: 60000 });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    const stderr = separate.stderr.toString('utf8');
    assert.match(stderr, /printer/);
    const at = merged.indexOf(stderr);
    assert.ok(at > 0 && at + stderr.length < merged.length, 'natively the error line stands inside the dialog');

    await onPrepare(web.page, 'step_tf', (run, FS, ENV, printer) => { ENV.LOOPLAB_PRINTER = printer; }, PRINTER);
    await openProgram(web.page, web.serving.base, 'step_tf');
    let shown = (await terminal(web.page)).text;
    let withoutEchoes = shown;
    for (const line of inputLines(input)) {
      const before = await web.page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
      if (before.state === 'ended') break;
      await typeLine(web.page, line);
      await waitFor(web.page, before.waits);
      const now = (await terminal(web.page)).text;
      assert.ok(now.startsWith(shown + line + '\n'), `the typed line ${JSON.stringify(line)} follows its prompt`);
      withoutEchoes += now.slice(shown.length + line.length + 1);
      shown = now;
    }
    assert.equal(await web.page.evaluate(() => looplab.state), 'ended');
    assert.equal(withoutEchoes, merged);
    assert.equal((await terminal(web.page)).red, stderr);
  });
});
