// What the page keeps, further: the pictures of one run numbered past 9 are
// offered in number order under the native run's names, and what the page's
// button deletes (its question answered yes) stays gone after a reload,
// trans_gr's settings file too, and the running program's next picture is
// numbered afresh, while a "no" keeps everything.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, it } = require('node:test');
const { servePage, launchBrowser, openProgram, waitFor } = require('./support');
const { differingPixels } = require('./screens');
const { downloads, waitStored, runNativeIn, runPage } = require('./kept');

const pngUrl = (bytes) => 'data:image/png;base64,' + bytes.toString('base64');
const pictureNumber = (name) => Number(/-(\d+)\.png$/.exec(name)[1]);

describe('the page\'s kept pictures and its clear button', () => {
  let serving, browser, page, dir;
  // How the next question of the page is answered, and the questions asked.
  let answer = true;
  const asked = [];
  before(async () => {
    serving = await servePage();
    browser = await launchBrowser();
    page = await browser.newPage();
    page.on('dialog', (d) => {
      if (d.type() !== 'confirm') {
        d.accept();
        return;
      }
      asked.push(d.message());
      if (answer) d.accept();
      else d.dismiss();
    });
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'looplab-kept-clear-'));
  });
  after(async () => {
    if (browser) await browser.closeAll();
    if (serving) serving.server.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  async function clickClear(yes) {
    answer = yes;
    const before = asked.length;
    await page.click('#clear-kept');
    await waitStored(page);
    assert.equal(asked.length, before + 1, 'the page asks before it deletes');
    assert.match(asked[asked.length - 1], /Удалить/);
  }

  async function clearAll() {
    await page.goto(serving.base);
    await page.evaluate(() => window.looplabKeep.ready);
    await clickClear(true);
  }

  const pictureNames = (p) => p.$$eval('a[download$=".png"]', (as) => as.map((a) => a.download));

  it('eleven PrtSc pictures are offered under the native names, in number order', async () => {
    await clearAll();
    const script = 'PrtSc\n'.repeat(11) + '@dump menu\n';
    const native = runNativeIn(path.join(dir, 'eleven'), 'trans_gr', script);
    const nativeNames = Object.keys(native.files).filter((f) => f.endsWith('.png'))
      .sort((a, b) => pictureNumber(a) - pictureNumber(b));
    assert.equal(nativeNames.length, 11, 'the native run saved eleven pictures');
    await openProgram(page, serving.base, 'trans_gr');
    await runPage(page, script);
    const offered = await pictureNames(page);
    assert.deepEqual(offered, nativeNames);
    assert.deepEqual(offered.map(pictureNumber), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
    const got = await downloads(page);
    for (const name of ['trans_gr-10.png', 'trans_gr-11.png'])
      assert.equal(await differingPixels(page, pngUrl(got[name]), native.files[name]), 0, name);
    // Kept in that order across a reload.
    await waitStored(page);
    await page.reload();
    await waitFor(page, 0);
    assert.deepEqual(await pictureNames(page), nativeNames, 'after a reload');
  });

  // trans_gr's loop changed and kept, its report printed and its screen
  // saved; then the button, answered as the case says, while trans_gr still
  // runs; then a reload.
  const CASES = [
    { yes: true, what: 'deleted: nothing comes back, trans_gr opens on its defaults' },
    { yes: false, what: 'not deleted: everything is there after the reload' },
  ];
  for (const [index, c] of CASES.entries()) {
    it(`the clear button answered ${c.yes ? 'yes' : 'no'}: ${c.what}`, async () => {
      await clearAll();
      const folder = path.join(dir, 'changed' + index);
      const change = 'Down Enter\nDown "2.5" Enter\nEsc\nDown*4 Enter\nRight Enter\nRight Enter\nEnter Enter\n' +
        'PrtSc\nEnter\n@dump menu\n';
      const look = '@dump start\nDown Enter\n@dump pid\n';
      const changed = runNativeIn(folder, 'trans_gr', change);
      const nativeKept = Object.keys(changed.files).filter((f) => f === 'PRN.TXT' || f.endsWith('.png'));
      assert.ok(nativeKept.includes('PRN.TXT') && nativeKept.includes('trans_gr-1.png'), 'a report and a picture');
      const onChanged = runNativeIn(folder, 'trans_gr', look);
      const onDefaults = runNativeIn(path.join(dir, 'fresh' + index), 'trans_gr', look);
      assert.notEqual(await differingPixels(page, pngUrl(onChanged.dumps.pid), onDefaults.dumps.pid), 0,
        'the changed loop shows');

      await openProgram(page, serving.base, 'trans_gr');
      await runPage(page, change);
      const kept = await downloads(page);
      assert.deepEqual(Object.keys(kept).sort(), ['PRN-utf8.txt', ...nativeKept].sort());
      await waitStored(page);
      await page.reload();
      await waitFor(page, 0);
      let screens = await runPage(page, look);
      assert.equal(await differingPixels(page, screens.pid, onChanged.dumps.pid), 0, 'kept before the clear');

      // trans_gr waits in its loop's form, its files in its folder; its
      // next picture after the clear is a new one.
      await clickClear(c.yes);
      await runPage(page, 'PrtSc\n');
      const next = c.yes ? 'trans_gr-1.png' : 'trans_gr-2.png';
      const offered = [...Object.keys(c.yes ? {} : kept), next].sort();
      assert.deepEqual(Object.keys(await downloads(page)).sort(), offered, 'before the reload');
      await waitStored(page);
      await page.reload();
      await waitFor(page, 0);
      screens = await runPage(page, look);
      const now = await downloads(page);
      assert.deepEqual(Object.keys(now).sort(), offered, 'after the reload');
      if (c.yes) {
        assert.equal(await differingPixels(page, screens.pid, onDefaults.dumps.pid), 0, 'the defaults');
      } else {
        for (const name of Object.keys(kept)) assert.ok(now[name].equals(kept[name]), name);
        assert.equal(await differingPixels(page, screens.pid, onChanged.dumps.pid), 0, 'the changed loop');
      }
    });
  }
});
