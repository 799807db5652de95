// Tabs of one address share what the page keeps: reports printed in turn by
// two tabs are all kept, in the order printed; a picture saved in one tab
// does not replace one saved in the other; a setting changed in one tab is
// what the other starts on next; a tab closed while its change was still on
// its way to storage loses nothing; and a clear made while osc_main's
// calculation runs is not undone when the calculation ends.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { after, before, describe, it } = require('node:test');
const { PAGE_DIR, servePage, launchBrowser, openProgram, waitFor, onPrepare } = require('./support');
const { differingPixels, runPageScreens } = require('./screens');
const { PRINTING, nativePrinterFile, typeInRun, downloads, waitStored, runNativeIn, runPage } = require('./kept');

describe('tabs of one address', () => {
  const ctx = {};
  before(async () => {
    ctx.serving = await servePage();
    ctx.browser = await launchBrowser();
    ctx.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-tabs-'));
    fs.copyFileSync(path.join(PAGE_DIR, '..', 'looplab.html'), path.join(ctx.dir, 'looplab.html'));
    ctx.oneFile = pathToFileURL(path.join(ctx.dir, 'looplab.html')).href;
  });
  after(async () => {
    if (ctx.browser) await ctx.browser.closeAll();
    if (ctx.serving) ctx.serving.server.close();
    if (ctx.dir) fs.rmSync(ctx.dir, { recursive: true, force: true });
  });

  // A tab on the address: a program's run waiting for its first input, or
  // the list with what is stored loaded.
  async function newTab(base, program, prepared) {
    const tab = await ctx.browser.newPage();
    tab.on('dialog', (d) => d.accept());
    if (prepared) await prepared(tab);
    if (program) {
      await openProgram(tab, base, program);
    } else {
      await tab.goto(base);
      await tab.evaluate(() => window.looplabKeep.ready);
      await waitStored(tab);
    }
    return tab;
  }

  async function clearAt(base) {
    const tab = await newTab(base);
    await tab.click('#clear-kept');
    await waitStored(tab);
    await tab.close();
  }

  // Another tab holds every store of the page in a transaction of its own
  // until release(): the page's writes wait behind it.
  async function hold(base) {
    const holder = await newTab(base);
    await holder.evaluate(() => new Promise((resolve, reject) => {
      const { database, stores } = window.looplabKeep.storage;
      const open = indexedDB.open(database);
      open.onerror = () => reject(open.error);
      open.onblocked = () => reject(new Error('blocked'));
      open.onsuccess = () => {
        const t = open.result.transaction(stores, 'readwrite');
        const store = t.objectStore(stores[0]);
        let held = true;
        const again = () => { if (held) store.get('nothing').onsuccess = again; };
        again();
        window.release = () => new Promise((done) => {
          held = false;
          t.oncomplete = t.onabort = () => { open.result.close(); done(); };
        });
        resolve();
      };
    }));
    return async () => {
      await holder.evaluate(() => window.release());
      await holder.close();
    };
  }

  const ADDRESSES = [
    { what: 'the served page', base: () => ctx.serving.base },
    { what: 'the page as one file', base: () => ctx.oneFile },
  ];

  for (const address of ADDRESSES) {
    it(`${address.what}: two tabs printing in turn keep every report, in the order printed`, async () => {
      const base = address.base();
      await clearAt(base);
      const { program, input } = PRINTING[0];
      const report = nativePrinterFile(program, input, 'cp866');
      const nativeUtf8 = nativePrinterFile(program, input, 'utf-8');
      // Both runs have started before either tab prints, and each next run
      // in a tab starts before the other tab prints again.
      const tabs = [await newTab(base, program), await newTab(base, program)];
      for (let i = 0; i < 6; i++) {
        const tab = tabs[i % 2];
        await tab.bringToFront();
        await typeInRun(tab, input);
        assert.equal(await tab.evaluate(() => looplab.state), 'ended', `report ${i + 1}`);
        await waitStored(tab);
        await tab.click('#again');
        await waitFor(tab, 0);
      }
      const fresh = await newTab(base);
      const got = await downloads(fresh);
      assert.equal(got['PRN.TXT'].length / report.length, 6, 'reports in PRN.TXT');
      assert.ok(got['PRN.TXT'].equals(Buffer.concat(Array(6).fill(report))));
      assert.ok(got['PRN-utf8.txt'].equals(Buffer.concat(Array(6).fill(nativeUtf8))));
      assert.equal(await fresh.$eval('#printer', (e) => e.textContent),
        nativeUtf8.toString('utf8').replace(/\r\n/g, '\n').repeat(6));
      for (const tab of [...tabs, fresh]) await tab.close();
    });
  }

  it('a picture saved in each of two tabs: both kept, the later under the next number', async () => {
    const base = ctx.serving.base;
    await clearAt(base);
    const tabs = [await newTab(base, 'afc_m'), await newTab(base, 'afc_m')];
    const shown = [];
    // The second tab's picture shows another menu line than the first's.
    for (const [i, keys] of ['', 'Down\n'].entries()) {
      const tab = tabs[i];
      await tab.bringToFront();
      await runPage(tab, keys + 'PrtSc\n');
      shown.push(await tab.evaluate(() => looplab.screenPNG()));
      await waitStored(tab);
    }
    const fresh = await newTab(base);
    const got = await downloads(fresh);
    assert.deepEqual(Object.keys(got).sort(), ['afc_m-1.png', 'afc_m-2.png']);
    assert.equal(await differingPixels(fresh, shown[0], got['afc_m-1.png']), 0, 'the first tab\'s picture');
    assert.equal(await differingPixels(fresh, shown[1], got['afc_m-2.png']), 0, 'the second tab\'s picture');
    assert.notEqual(await differingPixels(fresh, shown[0], got['afc_m-2.png']), 0, 'two pictures');
    for (const tab of [...tabs, fresh]) await tab.close();
  });

  it('a loop changed in one tab is the loop the other tab\'s next run opens on', async () => {
    const base = ctx.serving.base;
    await clearAt(base);
    const folder = path.join(ctx.dir, 'changed');
    const change = 'Down Enter\nDown "2.5" Enter\nEsc\n';
    const look = '@dump start\nDown Enter\n@dump pid\n';
    runNativeIn(folder, 'trans_gr', change);
    const native = runNativeIn(folder, 'trans_gr', look);
    const tabs = [await newTab(base, 'trans_gr'), await newTab(base, 'trans_gr')];
    await tabs[0].bringToFront();
    await runPage(tabs[0], change);
    await waitStored(tabs[0]);
    // The other tab's run, started on the old loop, leaves through the
    // menu's last line; its next run opens on the changed one.
    await tabs[1].bringToFront();
    await runPage(tabs[1], 'Down*6 Enter\n');
    assert.equal(await tabs[1].evaluate(() => looplab.state), 'ended');
    await waitStored(tabs[1]);
    await tabs[1].click('#again');
    await waitFor(tabs[1], 0);
    const screens = await runPage(tabs[1], look);
    for (const name of ['start', 'pid']) {
      assert.equal(await differingPixels(tabs[1], screens[name], native.dumps[name]), 0, name);
    }
    for (const tab of tabs) await tab.close();
  });

  // A tab closed while its change waits behind another tab's hold on the
  // storage: the next start of the address, in another tab, stores it.
  const CLOSED = [
    { what: 'a report', program: PRINTING[0].program,
      make: (tab) => typeInRun(tab, PRINTING[0].input),
      async check(base) {
        const fresh = await newTab(base);
        const got = await downloads(fresh);
        assert.ok(got['PRN.TXT'] && got['PRN.TXT'].equals(nativePrinterFile(PRINTING[0].program, PRINTING[0].input, 'cp866')));
        // In storage itself: a page opened after finds it too.
        await fresh.reload();
        await fresh.evaluate(() => window.looplabKeep.ready);
        assert.ok((await downloads(fresh))['PRN.TXT'].equals(got['PRN.TXT']));
        await fresh.close();
      } },
    { what: 'a setting', program: 'trans_gr',
      make: (tab) => runPage(tab, 'Down Enter\nDown "2.5" Enter\nEsc\n'),
      async check(base) {
        const folder = path.join(ctx.dir, 'closed-setting');
        runNativeIn(folder, 'trans_gr', 'Down Enter\nDown "2.5" Enter\nEsc\n');
        const look = '@dump start\nDown Enter\n@dump pid\n';
        const native = runNativeIn(folder, 'trans_gr', look);
        const fresh = await newTab(base, 'trans_gr');
        const screens = await runPage(fresh, look);
        for (const name of ['start', 'pid']) {
          assert.equal(await differingPixels(fresh, screens[name], native.dumps[name]), 0, name);
        }
        await fresh.close();
      } },
  ];
  for (const c of CLOSED) {
    it(`${c.what} still on its way when its tab is closed is stored at the next start`, async () => {
      const base = ctx.serving.base;
      await clearAt(base);
      const tab = await newTab(base, c.program);
      const release = await hold(base);
      await tab.bringToFront();
      await c.make(tab);
      assert.equal(await tab.evaluate(() => looplab.stored), false, 'on its way when the tab closes');
      await tab.close();
      await release();
      await c.check(base);
    });
  }

  it('the clear pressed while osc_main\'s calculation runs is not undone when it ends', async () => {
    const base = ctx.serving.base;
    await clearAt(base);
    const tab = await newTab(base, null, (t) => onPrepare(t, 'osc_f1', () => {
      // The core's run has its copy of the folder: now the student clears.
      if (window.clearInCalculation) {
        window.clearInCalculation = false;
        document.getElementById('clear-kept').click();
      }
    }));
    // A report of both printouts and a picture, kept.
    await openProgram(tab, base, 'osc_main');
    await runPage(tab, 'Down*4 Enter\nLeft Left Enter\nRight Enter\nPrtSc\n');
    await waitStored(tab);
    assert.deepEqual(Object.keys(await downloads(tab)).sort(), ['PRN-utf8.txt', 'PRN.TXT', 'osc_main-1.png']);
    // The next run calculates, and the clear comes while the core runs.
    await openProgram(tab, base, 'osc_main');
    await tab.evaluate(() => { window.clearInCalculation = true; });
    const screens = await runPageScreens(tab, 'Down*4 Enter\n@dump results\n');
    assert.equal(await tab.evaluate(() => window.clearInCalculation), false, 'cleared during the calculation');
    const native = runNativeIn(path.join(ctx.dir, 'calculation'), 'osc_main', 'Down*4 Enter\n@dump results\n');
    assert.equal(await differingPixels(tab, screens.results, native.dumps.results), 0, 'the calculation\'s results');
    await waitStored(tab);
    assert.deepEqual(Object.keys(await downloads(tab)), []);
    await tab.reload();
    await tab.evaluate(() => window.looplabKeep.ready);
    assert.deepEqual(Object.keys(await downloads(tab)), []);
    await tab.close();
  });
});
