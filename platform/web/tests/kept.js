// What the tests of the page's kept files share: the dialogs that print,
// the native printer files and folders to compare with, the dialogs and key
// scripts typed into the page, and what the page offers.
'use strict';

const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ROOT, openProgram, waitFor, typeLine } = require('./support');
const { runPageScreens } = require('./screens');

const NATIVE_BIN = process.env.LOOPLAB_BIN_DIR || path.join(ROOT, 'build/bin');

// Dialogs that print a report (their native tests keep the printer file).
const PRINTING = [
  { program: 'trans_tx', input: path.join(ROOT, 'transient_text/tests/dialogs/closed_own.in') },
  { program: 'step_tf', input: path.join(ROOT, 'step_response/tests/dialogs/stars.in') },
];

function inputLines(file) {
  const lines = fs.readFileSync(file, 'utf8').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The native program's printer file for the dialog, in the given charset.
function nativePrinterFile(program, input, charset) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `looplab-native-${program}-`));
  try {
    const printer = path.join(dir, 'prn.txt');
    childProcess.spawnSync(path.join(NATIVE_BIN, program), [], {
      cwd: dir, input: fs.readFileSync(input), timeout: 60000,
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LOOPLAB_PRINTER: printer,
        LOOPLAB_PRINTER_CHARSET: charset },
    });
    return fs.readFileSync(printer);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Types the dialog's lines at the program's waits, as long as it waits.
async function typeDialog(page, base, program, input, opened) {
  await openProgram(page, base, program);
  if (opened) await opened();
  await typeInRun(page, input);
}

// The same into the run the page shows now.
async function typeInRun(page, input) {
  for (const line of inputLines(input)) {
    const now = await page.evaluate(() => ({ state: looplab.state, waits: looplab.waits }));
    if (now.state !== 'waiting') break;
    await typeLine(page, line);
    await waitFor(page, now.waits);
  }
}

// Every a[download] of the page: name -> its bytes.
async function downloads(page) {
  const got = await page.evaluate(async () => {
    const out = {};
    for (const a of document.querySelectorAll('a[download]')) {
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      out[a.download] = btoa(s);
    }
    return out;
  });
  return Object.fromEntries(Object.entries(got).map(([k, v]) => [k, Buffer.from(v, 'base64')]));
}

async function waitStored(page) {
  await page.waitForFunction(() => window.looplab.stored === true, { timeout: 30000 });
}


// A native headless run of the key script in the folder dir (kept between
// runs, as a student's current folder), the printer left at its default
// (PRN.TXT there) in the given charset: status, stderr, the dumps and the
// folder's files.
function runNativeIn(dir, program, script, charset = 'cp866') {
  fs.mkdirSync(dir, { recursive: true });
  const keys = path.join(os.tmpdir(), `looplab-keys-${process.pid}-${program}.txt`);
  const dumps = fs.mkdtempSync(path.join(os.tmpdir(), `looplab-dumps-${program}-`));
  try {
    fs.writeFileSync(keys, script);
    const r = childProcess.spawnSync(path.join(NATIVE_BIN, program), [], {
      cwd: dir, timeout: 120000,
      env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8', LOOPLAB_DISPLAY: 'headless', LOOPLAB_KEYS: keys,
        LOOPLAB_DUMP: dumps, LOOPLAB_PRINTER_CHARSET: charset },
    });
    const read = (folder, want) => Object.fromEntries(fs.readdirSync(folder).filter(want)
      .map((f) => [f, fs.readFileSync(path.join(folder, f))]));
    const shots = read(dumps, (f) => f.endsWith('.png'));
    return { status: r.status, stderr: r.stderr.toString('utf8'), files: read(dir, () => true),
      dumps: Object.fromEntries(Object.entries(shots).map(([f, b]) => [f.slice(0, -4), b])) };
  } finally {
    fs.rmSync(keys, { force: true });
    fs.rmSync(dumps, { recursive: true, force: true });
  }
}

// The script typed into the page; where it says PrtSc (which a browser does
// not pass) the panel's button is pressed, and the picture is waited for.
async function runPage(page, script) {
  const parts = script.split(/\bPrtSc\b/);
  const screens = {};
  for (let i = 0; i < parts.length; i++) {
    Object.assign(screens, await runPageScreens(page, parts[i]));
    if (i === parts.length - 1) break;
    const before = await page.$$eval('a[download$=".png"]', (as) => as.length);
    await page.click('#prtsc');
    await page.waitForFunction((n) => document.querySelectorAll('a[download$=".png"]').length > n,
      { timeout: 30000 }, before);
  }
  return screens;
}

module.exports = { PRINTING, inputLines, nativePrinterFile, typeDialog, typeInRun, downloads, waitStored,
  runNativeIn, runPage };
