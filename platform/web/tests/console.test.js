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
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { ROOT, openProgram, runDialog, runNative, useBrowser } = require('./support');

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
