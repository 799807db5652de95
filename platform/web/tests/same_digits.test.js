// The page computes the same digits as the native programs.  Seeded random
// whole dialogs of trans_tx and step_tf (random objects, gains, delays,
// tables of 20..100 points, wrong answers now and then before the right
// ones) and seeded variations of their stored dialogs (every law, delays,
// refusals; numbers moved by a random factor) are typed into the page and
// compared line for line with the native run of the same lines; osc_main's
// calculation with PID on a fine frequency grid is compared screen for
// screen with the native headless run.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');
const { ROOT, openProgram, runDialog, runNative, useBrowser } = require('./support');
const { runNativeScreens, runPageScreens, differingPixels } = require('./screens');

const END_OF_INPUT = 2;
const SEED = Number(process.env.LOOPLAB_DIGITS_SEED || 26);
// LOOPLAB_DIGITS_TIMES multiplies the numbers of random dialogs and variations
// (a longer search).
const TIMES = Number(process.env.LOOPLAB_DIGITS_TIMES || 1);

// A small seeded generator (xorshift32), the same sequence on every run.
function generator(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x / 4294967296;
  };
}

const WRONG = ['x', '1..2', '--1', '1e', ''];

// One variation of a stored dialog: small integers (degrees, menu choices)
// stay, so the dialog keeps its shape; integers from 10 up (numbers of
// points) become another in 10..100, other numbers are scaled by 0.5..2 and
// written with 4 to 6 digits.
function vary(lines, rnd) {
  const out = [];
  for (const line of lines) {
    const t = line.trim();
    const isNumber = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t);
    const isInteger = /^[-+]?\d+$/.test(t);
    if (isNumber && rnd() < 0.15) out.push(WRONG[Math.floor(rnd() * WRONG.length)]);
    if (isInteger && Number(t) >= 10) {
      out.push(String(10 + Math.floor(rnd() * 91)));
    } else if (isNumber && !isInteger && Number(t) !== 0) {
      const v = Number(t) * (0.5 + 1.5 * rnd());
      out.push(v.toPrecision(4 + Math.floor(rnd() * 3)));
    } else {
      out.push(line);
    }
  }
  return out;
}

function storedDialogs(folder) {
  return fs.readdirSync(folder).filter((f) => f.endsWith('.in')).sort().map((f) => {
    const lines = fs.readFileSync(path.join(folder, f), 'utf8').split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    return { name: f.slice(0, -3), lines };
  });
}

// A whole step_tf dialog of a random object: degrees, coefficients of two to
// five digits, a gain, a delay or none, zero or given initial values, a
// table of 20..100 points; wrong answers (not a number, a degree out of
// range, a zero leading coefficient) now and then before the right ones.
function stepTfDialog(rnd) {
  const lines = [];
  const value = () => ((rnd() < 0.3 ? -1 : 1) * (0.1 + 9.9 * rnd())).toPrecision(2 + Math.floor(rnd() * 4));
  const positive = () => (0.1 + 9.9 * rnd()).toPrecision(2 + Math.floor(rnd() * 4));
  const wrong = (p) => { if (rnd() < p) lines.push(WRONG[Math.floor(rnd() * WRONG.length)]); };
  const m = Math.floor(rnd() * 3), n = 1 + Math.floor(rnd() * 6);
  if (rnd() < 0.2) lines.push('17');
  lines.push(String(m));
  for (let i = 0; i <= m; i++) { wrong(0.1); lines.push(value()); }
  lines.push(String(n));
  for (let i = 0; i <= n; i++) {
    wrong(0.1);
    if (i === n && rnd() < 0.2) lines.push('0');
    lines.push(positive());
  }
  lines.push(value());
  lines.push(rnd() < 0.5 ? '0' : (0.1 + rnd()).toPrecision(2));
  lines.push('Y');
  if (rnd() < 0.7) {
    lines.push('Y');
  } else {
    lines.push('N');
    for (let i = 0; i < n; i++) lines.push(value());
  }
  lines.push(String(20 + Math.floor(rnd() * 81)), '0', (0.05 + rnd() * 0.5).toPrecision(3), value());
  lines.push('Y', 'N', 'N');
  return lines;
}

// A whole trans_tx dialog for the open loop of a random object: the time and
// points of the curve, the object, its gain and delay, the step (the one the
// program proposes, or another), then no, no, no.
function transTxOpenDialog(rnd) {
  const value = () => (0.1 + 9.9 * rnd()).toPrecision(2 + Math.floor(rnd() * 4));
  const lines = ['Студент', 'АУ-1', '01.01.27', '1', '2'];
  const time = rnd() < 0.5 ? 2 + Math.floor(rnd() * 40) : Number((0.1 + rnd()).toPrecision(2));
  const points = 20 + Math.floor(rnd() * 81);
  lines.push(String(time), String(points));
  const m = Math.floor(rnd() * 3), n = Math.floor(rnd() * 4);
  lines.push(String(m));
  for (let i = 0; i <= m; i++) lines.push(value());
  lines.push(String(n));
  for (let i = 0; i <= n; i++) lines.push(value());
  lines.push(value(), rnd() < 0.5 ? '0' : (0.1 + rnd()).toPrecision(2));
  lines.push(rnd() < 0.5 ? (time / points).toPrecision(3) : (0.2 + 2 * rnd()).toPrecision(2), 'N', 'N', 'N');
  return lines;
}

// Per program: random whole dialogs of its own shape, and variations of its
// stored dialogs (which go through every law, delays and refusals).
const PROGRAMS = [
  { program: 'trans_tx', dialogs: path.join(ROOT, 'transient_text/tests/dialogs'), make: transTxOpenDialog,
    random: 12, variants: 6 },
  { program: 'step_tf', dialogs: path.join(ROOT, 'step_response/tests/dialogs'), make: stepTfDialog,
    random: 20, variants: 10 },
];

function nativeRun(program, lines) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-digits-')), 'in.txt');
  try {
    fs.writeFileSync(file, lines.join('\n') + '\n');
    return runNative(program, file);
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

// The first line where two transcripts differ, for the message.
function firstDifference(a, b) {
  const x = a.split('\n'), y = b.split('\n');
  for (let i = 0; i < Math.max(x.length, y.length); i++)
    if (x[i] !== y[i]) return `line ${i + 1}: page ${JSON.stringify(x[i])}, native ${JSON.stringify(y[i])}`;
  return 'none';
}

describe('the same digits in the page as natively', () => {
  const web = useBrowser();

  // Dialogs whose last digits the page once printed otherwise.
  const FOUND = [
    { program: 'trans_tx', answers: 'a b c 1 2 0.2 93 1 1 7.4 0 2 2 0.1 1 N N N' },
  ];
  for (const { program, answers } of FOUND) {
    it(`${program} ${answers}`, async () => {
      const lines = answers.split(' ');
      const native = nativeRun(program, lines);
      const got = await runDialog(web.page, web.serving.base, program, lines);
      assert.equal(got.exitStatus, native.status);
      assert.equal(got.withoutEchoes, native.stdout, firstDifference(got.withoutEchoes, native.stdout));
    });
  }

  for (const { program, dialogs, make, random, variants } of PROGRAMS) {
    it(`${program}: ${random} random dialogs and ${variants} variations of its stored ones`, async () => {
      const rnd = generator(SEED + program.length);
      const stored = storedDialogs(dialogs).filter((d) => d.name !== 'end_of_input');
      const cases = [];
      for (let k = 0; k < random * TIMES; ++k) cases.push({ name: 'random', lines: make(rnd) });
      for (let k = 0; k < variants * TIMES; ++k) {
        const base = stored[Math.floor(rnd() * stored.length)];
        cases.push({ name: base.name, lines: vary(base.lines, rnd) });
      }
      const differing = [];
      for (const { name, lines } of cases) {
        const native = nativeRun(program, lines);
        const got = await runDialog(web.page, web.serving.base, program, lines, { untilEnd: true });
        let shown = got.withoutEchoes;
        if (native.status === END_OF_INPUT) {
          assert.equal(got.state, 'waiting', `${name}: ${lines.join(' ')}`);
          if (!shown.endsWith('\n')) shown += '\n';
        } else {
          assert.equal(got.exitStatus, native.status, `${name}: ${lines.join(' ')}`);
        }
        if (shown !== native.stdout)
          differing.push(`${name} (${lines.join(' ')}): ${firstDifference(shown, native.stdout)}`);
      }
      assert.deepEqual(differing, []);
    });
  }

  // 1.5 e^(-0.3 s)/(s+1)^3 with PID (ALFA 0.15) on 100 frequencies from 0.2
  // by 0.02: the results screen and the four pages of the table.
  it('osc_main: a calculation on a fine grid', async () => {
    const script = 'Enter "0" Enter "1" Enter "3" Enter "1" Enter "3" Enter "3" Enter "1" Enter "1.5" Enter ' +
      '"0.3" Enter Esc\nDown Enter Down Down Enter "0.15" Enter Esc\n' +
      'Down Down Enter "0.2" Enter "0.02" Enter "100" Enter Esc\nDown Enter\n@dump results\n' +
      'Left Left Left Enter\n@dump page1\nEnter\n@dump page2\nEnter\n@dump page3\nEnter\n@dump page4\n';
    await openProgram(web.page, web.serving.base, 'osc_main');
    const native = runNativeScreens('osc_main', script);
    const screens = await runPageScreens(web.page, script);
    const dumps = Object.keys(native.dumps).filter((d) => d !== 'exit');
    assert.deepEqual(dumps.sort(), ['page1', 'page2', 'page3', 'page4', 'results']);
    for (const dump of dumps) {
      assert.ok(screens[dump], `no screen at ${dump}`);
      assert.equal(await differingPixels(web.page, screens[dump], native.dumps[dump]), 0, dump);
    }
  });
});
