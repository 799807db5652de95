// What the student keeps from the page: the printed reports on the page and
// as downloads (the CP866 bytes the native printer gets, and the same in
// UTF-8), kept in the browser's storage across runs and reloads until the
// page's button clears them.  The reports are compared with the native
// programs' printer files for the same dialogs (the native tests' own).
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { after, before, describe, it } = require('node:test');
const { ROOT, PAGE_DIR, servePage, launchBrowser, openProgram, waitFor, typeLine } = require('./support');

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
async function typeDialog(page, base, program, input) {
  await openProgram(page, base, program);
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

describe('printed reports in the page', () => {
  let serving, browser, page;
  before(async () => {
    serving = await servePage();
    browser = await launchBrowser();
    page = await browser.newPage();
    page.on('dialog', (d) => d.accept());
  });
  after(async () => {
    if (browser) await browser.closeAll();
    if (serving) serving.server.close();
  });

  it('every report lands in the printer, downloads in CP866 and UTF-8 and outlives runs and reloads', async () => {
    await page.goto(serving.base);
    assert.deepEqual(Object.keys(await downloads(page)), []);
    let cp866 = Buffer.alloc(0);
    let utf8 = Buffer.alloc(0);
    for (const { program, input } of PRINTING) {
      await typeDialog(page, serving.base, program, input);
      const nativeCp866 = nativePrinterFile(program, input, 'cp866');
      const nativeUtf8 = nativePrinterFile(program, input, 'utf-8');
      assert.ok(nativeCp866.length > 0 && !nativeCp866.equals(nativeUtf8), `${program} prints a Russian report`);
      // The printer file grows: every report so far, in the order printed.
      cp866 = Buffer.concat([cp866, nativeCp866]);
      utf8 = Buffer.concat([utf8, nativeUtf8]);
      const got = await downloads(page);
      assert.deepEqual(Object.keys(got).sort(), ['PRN-utf8.txt', 'PRN.TXT'], program);
      assert.ok(got['PRN.TXT'].equals(cp866), `${program}: PRN.TXT holds the native bytes`);
      assert.ok(got['PRN-utf8.txt'].equals(utf8), `${program}: PRN-utf8.txt holds the native UTF-8`);
      const shown = await page.$eval('#printer', (e) => e.textContent);
      assert.equal(shown, utf8.toString('utf8').replace(/\r\n/g, '\n'));
    }
    // Kept when the last program ends and another starts, and across a reload.
    await Promise.all([page.waitForNavigation(),
      page.evaluate(() => document.getElementById('back').click())]);
    await page.waitForFunction(() => !document.getElementById('start').hidden);
    await waitStored(page);
    await page.reload();
    await page.waitForFunction(() => document.querySelector('a[download="PRN.TXT"]') !== null);
    const reloaded = await downloads(page);
    assert.ok(reloaded['PRN.TXT'].equals(cp866));
    assert.ok(reloaded['PRN-utf8.txt'].equals(utf8));

    // The button clears what is stored: nothing offered, also after a reload,
    // and the next report starts a fresh printer file.
    await page.click('#clear-kept');
    await waitStored(page);
    assert.deepEqual(Object.keys(await downloads(page)), []);
    await page.reload();
    await page.evaluate(() => window.looplabKeep.ready);
    assert.deepEqual(Object.keys(await downloads(page)), []);
    const { program, input } = PRINTING[1];
    await typeDialog(page, serving.base, program, input);
    assert.ok((await downloads(page))['PRN.TXT'].equals(nativePrinterFile(program, input, 'cp866')));
  });
});

// The one file opened from disk, alone in its folder: every request it makes
// is the file itself (or data the page made), it starts a program, and its
// reports are kept for its own address.
describe('the page as one file', () => {
  let browser, page, dir;
  const outside = [];
  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-one-file-'));
    fs.copyFileSync(path.join(PAGE_DIR, '..', 'looplab.html'), path.join(dir, 'looplab.html'));
    browser = await launchBrowser();
    page = await browser.newPage();
    await page.setRequestInterception(true);
    const own = pathToFileURL(path.join(dir, 'looplab.html')).href;
    page.on('request', (r) => {
      const url = r.url();
      if (url.split('?')[0] === own || /^(data|blob):/.test(url)) {
        r.continue();
      } else {
        outside.push(url);
        r.abort();
      }
    });
  });
  after(async () => {
    if (browser) await browser.closeAll();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('opens from file:// with nothing beside it and keeps its reports', async () => {
    const base = pathToFileURL(path.join(dir, 'looplab.html')).href;
    await page.goto(base);
    const names = await page.$$eval('#programs a', (as) => as.map((a) => a.textContent));
    assert.ok(names.includes('step_tf'));
    const { program, input } = PRINTING[1];
    await typeDialog(page, base, program, input);
    const printed = nativePrinterFile(program, input, 'cp866');
    assert.ok((await downloads(page))['PRN.TXT'].equals(printed));
    await waitStored(page);
    await page.reload();
    await page.waitForFunction(() => document.querySelector('a[download="PRN.TXT"]') !== null);
    assert.ok((await downloads(page))['PRN.TXT'].equals(printed));
    assert.deepEqual(outside, []);
  });
});
