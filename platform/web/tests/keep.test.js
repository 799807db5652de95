// What the student keeps from the page: the printed reports on the page and
// as downloads (the CP866 bytes the native printer gets, and the same in
// UTF-8), kept in the browser's storage across runs and reloads until the
// page's button clears them.  The reports are compared with the native
// programs' printer files for the same dialogs (the native tests' own).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { after, before, describe, it } = require('node:test');
const { PAGE_DIR, servePage, launchBrowser, openProgram, waitFor, useBrowser } = require('./support');
const { differingPixels } = require('./screens');
const { PRINTING, nativePrinterFile, typeDialog, downloads, waitStored, runNativeIn, runPage } = require('./kept');

describe('printed reports in the page', () => {
  const web = useBrowser();
  before(() => web.page.on('dialog', (d) => d.accept()));

  it('every report lands in the printer, downloads in CP866 and UTF-8 and outlives runs and reloads', async () => {
    await web.page.goto(web.serving.base);
    assert.deepEqual(Object.keys(await downloads(web.page)), []);
    let cp866 = Buffer.alloc(0);
    let utf8 = Buffer.alloc(0);
    for (const { program, input } of PRINTING) {
      // Each report in storage before the page is left for the next program.
      await waitStored(web.page);
      await typeDialog(web.page, web.serving.base, program, input);
      const nativeCp866 = nativePrinterFile(program, input, 'cp866');
      const nativeUtf8 = nativePrinterFile(program, input, 'utf-8');
      assert.ok(nativeCp866.length > 0 && !nativeCp866.equals(nativeUtf8), `${program} prints a Russian report`);
      // The printer file grows: every report so far, in the order printed.
      cp866 = Buffer.concat([cp866, nativeCp866]);
      utf8 = Buffer.concat([utf8, nativeUtf8]);
      const got = await downloads(web.page);
      assert.deepEqual(Object.keys(got).sort(), ['PRN-utf8.txt', 'PRN.TXT'], program);
      assert.ok(got['PRN.TXT'].equals(cp866), `${program}: PRN.TXT holds the native bytes`);
      assert.ok(got['PRN-utf8.txt'].equals(utf8), `${program}: PRN-utf8.txt holds the native UTF-8`);
      const shown = await web.page.$eval('#printer', (e) => e.textContent);
      assert.equal(shown, utf8.toString('utf8').replace(/\r\n/g, '\n'));
    }
    // Kept when the last program ends and another starts, and across a reload.
    await Promise.all([web.page.waitForNavigation(),
      web.page.evaluate(() => document.getElementById('back').click())]);
    await web.page.waitForFunction(() => !document.getElementById('start').hidden);
    await waitStored(web.page);
    await web.page.reload();
    await web.page.waitForFunction(() => document.querySelector('a[download="PRN.TXT"]') !== null);
    const reloaded = await downloads(web.page);
    assert.ok(reloaded['PRN.TXT'].equals(cp866));
    assert.ok(reloaded['PRN-utf8.txt'].equals(utf8));

    // The button clears what is stored: nothing offered, also after a reload,
    // and the next report starts a fresh printer file.
    await web.page.click('#clear-kept');
    await waitStored(web.page);
    assert.deepEqual(Object.keys(await downloads(web.page)), []);
    await web.page.reload();
    await web.page.evaluate(() => window.looplabKeep.ready);
    assert.deepEqual(Object.keys(await downloads(web.page)), []);
    const { program, input } = PRINTING[1];
    await typeDialog(web.page, web.serving.base, program, input);
    assert.ok((await downloads(web.page))['PRN.TXT'].equals(nativePrinterFile(program, input, 'cp866')));
  });

  it('a report on its way to storage when the page is left is there on the next page', async () => {
    await web.page.goto(web.serving.base);
    await web.page.evaluate(() => window.looplabKeep.ready);
    await web.page.click('#clear-kept');
    await waitStored(web.page);
    const { program, input } = PRINTING[0];
    // Another connection holds the store, so the report's write waits
    // behind it and is still on its way when the page goes; the hold ends
    // with the page (after the page has put away what is on its way), so
    // that it cannot hold the next page's storage too.
    await typeDialog(web.page, web.serving.base, program, input, () => web.page.evaluate(() => new Promise((resolve, reject) => {
      const { database, stores } = window.looplabKeep.storage;
      const open = indexedDB.open(database);
      open.onerror = () => reject(open.error);
      open.onblocked = () => reject(new Error('blocked'));
      open.onsuccess = () => {
        const store = open.result.transaction(stores, 'readwrite').objectStore(stores[0]);
        let held = true;
        const hold = () => { if (held) store.get('nothing').onsuccess = hold; };
        hold();
        window.addEventListener('pagehide', () => {
          held = false;
          try { store.transaction.abort(); } catch (e) { /* ended already */ }
          open.result.close();
        });
        resolve();
      };
    })));
    const printed = nativePrinterFile(program, input, 'cp866');
    assert.ok((await downloads(web.page))['PRN.TXT'].equals(printed));
    assert.equal(await web.page.evaluate(() => looplab.stored), false);
    await web.page.goto(web.serving.base);
    await web.page.evaluate(() => window.looplabKeep.ready);
    await waitStored(web.page);
    assert.ok((await downloads(web.page))['PRN.TXT'].equals(printed));
    // Now in storage itself: a reload finds it too.
    await web.page.reload();
    await web.page.evaluate(() => window.looplabKeep.ready);
    assert.ok((await downloads(web.page))['PRN.TXT'].equals(printed));
  });
});

// ---- The screen programs ------------------------------------------------------

async function clearKept(page) {
  await page.evaluate(() => window.looplabKeep.ready);
  await page.click('#clear-kept');
  await waitStored(page);
}

async function hasScreen(page, base, program) {
  await openProgram(page, base, program);
  return (await page.evaluate(() => looplab.screenPNG())) !== null;
}

const withoutScriptEnd = (stderr) => stderr.replace(/^.*: the key script ran out while the program was waiting for a key\n/m, '');

const pngUrl = (bytes) => 'data:image/png;base64,' + bytes.toString('base64');

// The page's downloads against the native folder: the same pictures, pixel
// for pixel, the printer file in both charsets and out.prn byte for byte,
// and nothing else offered.
async function expectNativeFiles(page, native, nativeUtf8, what) {
  const got = await downloads(page);
  const want = Object.keys(native.files).filter((f) => f === 'PRN.TXT' || f === 'out.prn' || f.endsWith('.png'));
  if (want.includes('PRN.TXT')) want.push('PRN-utf8.txt');
  assert.deepEqual(Object.keys(got).sort(), want.sort(), what);
  for (const name of want) {
    if (name.endsWith('.png')) {
      assert.equal(await differingPixels(page, pngUrl(got[name]), native.files[name]), 0, `${what}: ${name}`);
    } else if (name === 'PRN-utf8.txt') {
      assert.ok(got[name].equals(nativeUtf8.files['PRN.TXT']), `${what}: ${name}`);
    } else {
      assert.ok(got[name].equals(native.files[name]), `${what}: ${name}`);
    }
  }
  if (want.includes('PRN.TXT')) {
    const shown = await page.$eval('#printer', (e) => e.textContent);
    assert.equal(shown, nativeUtf8.files['PRN.TXT'].toString('utf8').replace(/\r\n/g, '\n'), what);
  }
}

describe('what the screen programs keep in the page', () => {
  let serving, browser, page, dir;
  before(async () => {
    serving = await servePage();
    browser = await launchBrowser();
    page = await browser.newPage();
    page.on('dialog', (d) => d.accept());
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-keep-native-'));
  });
  after(async () => {
    if (browser) await browser.closeAll();
    if (serving) serving.server.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  // Each case's runs one after another in a native folder of its own, and in
  // the page after its stored files were cleared, reloaded where asked.
  const CASES = [
    { name: 'trans_gr: ДА and PrtSc give the native pictures, numbered on after a reload; its report prints',
      runs: [
        { program: 'trans_gr', script: 'Down*5 Enter\nRight Enter\nRight Enter\nEnter Enter\n@dump results\n' +
            'PrtSc\nEnter\n@dump after\n' },
        { program: 'trans_gr', reload: true, script: 'Down*5 Enter\nRight Enter\nEnter\nEnter Enter\n' +
            '@dump results2\nPrtSc\n' },
      ] },
    { name: 'trans_gr opened, changed, reloaded opens on the changed loop',
      runs: [
        { program: 'trans_gr', script: 'Down Enter\nDown "2.5" Enter\nEsc\n@dump menu\n' },
        { program: 'trans_gr', reload: true, script: '@dump start\nDown Enter\n@dump pid\n' },
      ] },
    { name: 'afc_m and afc_a: out.prn the latest print, PRN.TXT every report, PrtSc in the graph',
      runs: [
        { program: 'afc_m', script: 'Down*3 Enter\nEnter\n@dump graph\nPrtSc\nEnter Enter\nEnter Enter Esc\n' },
        { program: 'afc_a', script: 'Down*3 Enter\n@dump graph\nPrtSc\nEnter\n@dump table\nEnter Enter Enter Esc\n' },
      ] },
    { name: 'osc_main: both printouts land, the exchange file is never offered',
      runs: [
        // Left waiting in the results menu, the exchange file still there.
        { program: 'osc_main', script: 'Down*4 Enter\n@dump results\nLeft Left Enter\nRight Enter\n@dump printed\n' },
      ] },
  ];

  for (const [index, c] of CASES.entries()) {
    it(c.name, async (t) => {
      assert.ok(await hasScreen(page, serving.base, c.runs[0].program), 'a screen at the start');
      await clearKept(page);
      const folder = path.join(dir, String(index));
      for (const [i, run] of c.runs.entries()) {
        const what = `${run.program} run ${i + 1}`;
        if (run.reload) {
          await waitStored(page);
          await page.reload();
        }
        const native = runNativeIn(folder, run.program, run.script);
        const nativeUtf8 = runNativeIn(folder + '-utf8', run.program, run.script, 'utf-8');
        await openProgram(page, serving.base, run.program);
        const screens = await runPage(page, run.script);
        for (const [name, png] of Object.entries(native.dumps)) {
          if (name === 'exit') continue;
          assert.ok(screens[name], `${what}: no screen at ${name}`);
          assert.equal(await differingPixels(page, screens[name], png), 0, `${what}: ${name}`);
        }
        // A script that leaves the program waiting ends the native run there.
        assert.equal(await page.evaluate(() => looplab.stderrText()), withoutScriptEnd(native.stderr), what);
        await expectNativeFiles(page, native, nativeUtf8, what);
      }
    });
  }

  // A file the program cannot read, and a record that holds no file at all
  // (the page starts the program on an empty file): the same screen line.
  const DAMAGED = [
    { what: 'a file the program cannot read', record: { bytes: 'K0 = two\n' }, native: 'K0 = two\n' },
    { what: 'a record without bytes', record: { text: 'K0 = two' }, native: '' },
  ];
  for (const [index, d] of DAMAGED.entries()) {
    it(`a damaged stored settings file is said as natively, the defaults taken: ${d.what}`, async (t) => {
      assert.ok(await hasScreen(page, serving.base, 'trans_gr'), 'a screen at the start');
      await clearKept(page);
      // Stored beside the page's own records, then the page reloaded onto it.
      await page.evaluate((record) => new Promise((resolve, reject) => {
        if (typeof record.bytes === 'string') record.bytes = new TextEncoder().encode(record.bytes);
        const open = indexedDB.open('looplab ' + location.pathname);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction('files', 'readwrite');
          tx.objectStore('files').put(record, 'PID.dat');
          tx.oncomplete = () => { open.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
      }), d.record);
      const folder = path.join(dir, 'damaged' + index);
      fs.mkdirSync(folder);
      fs.writeFileSync(path.join(folder, 'PID.dat'), d.native);
      const script = '@dump start\nDown Enter\n@dump pid\n';
      const native = runNativeIn(folder, 'trans_gr', script);
      await page.reload();
      await waitFor(page, 0);
      const screens = await runPage(page, script);
      for (const name of ['start', 'pid'])
        assert.equal(await differingPixels(page, screens[name], native.dumps[name]), 0, name);
      assert.equal(await page.evaluate(() => looplab.stderrText()), withoutScriptEnd(native.stderr));
    });
  }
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

  it('reaches the first screen of a screen program from file://', async (t) => {
    const base = pathToFileURL(path.join(dir, 'looplab.html')).href;
    await openProgram(page, base, 'trans_gr');
    const shown = await page.evaluate(() => looplab.screenPNG());
    assert.notEqual(shown, null, 'a screen at the start');
    const native = runNativeIn(path.join(dir, 'native'), 'trans_gr', '@dump start\n');
    assert.equal(await differingPixels(page, shown, native.dumps.start), 0);
    assert.deepEqual(outside, []);
  });
});
