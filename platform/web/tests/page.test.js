// The page around the programs: the start list, a program's address, the
// end of a run and a new start that keeps nothing of the last run.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, it } = require('node:test');
const { openProgram, waitFor, typeLine, useBrowser } = require('./support');

// The programs of the suite, as the web module's build lists them.
const SUITE = ['osc_main', 'osc_f1', 'trans_tx', 'trans_gr', 'step_tf', 'afc_m', 'afc_a'];

describe('the page', () => {
  const web = useBrowser();

  it('lists every program with a line in Russian, each starting it, the core apart', async () => {
    await web.page.goto(web.serving.base);
    const list = (selector) => web.page.$$eval(selector, (lis) => lis.map((li) => ({
      name: li.querySelector('a').textContent, href: li.querySelector('a').getAttribute('href'),
      text: li.textContent })));
    const students = await list('#programs li');
    const core = await list('#core li');
    assert.deepEqual(core.map((i) => i.name), ['osc_f1']);
    const items = [...students, ...core];
    assert.deepEqual(items.map((i) => i.name).sort(), [...SUITE].sort());
    for (const i of items) {
      assert.equal(i.href, `?program=${i.name}`);
      assert.match(i.text.slice(i.name.length), /[А-Яа-я]{4,}/);
    }
    await Promise.all([web.page.waitForNavigation(), web.page.click('#programs a[href="?program=step_tf"]')]);
    await web.page.waitForFunction(() => window.looplab.state === 'waiting');
    assert.match(await web.page.evaluate(() => looplab.terminalText()), /РАСЧЕТ ПЕРЕХОДНОЙ КРИВОЙ/);
  });

  // What a new student needs before the list: the order of a typical task,
  // the keys (F1 among them), where reports and pictures go, and that the
  // core is osc_main's to start.
  it('says the order of work, the keys and where files go', async () => {
    await web.page.goto(web.serving.base);
    const text = (id) => web.page.$eval(id, (e) => e.textContent.replace(/\s+/g, ' '));
    assert.match(await text('#order'), /osc_main .*→ trans_gr .*→ afc_m/);
    const keys = await text('#keys');
    for (const k of ['стрелки', 'Enter', 'Esc', 'F1']) assert.ok(keys.includes(k), k);
    assert.match(await text('#files'), /Печать и сохраненные файлы/);
    assert.match(await text('#files'), /Снимок экрана \(PrtSc\)/);
    const start = await text('#start');
    assert.ok(start.indexOf('osc_main запускает') < start.indexOf('osc_f1'), 'the core said apart, after the list');
  });

  it('works the same opened as the folder and as its index.html', async () => {
    const lists = [];
    for (const address of ['', 'index.html']) {
      await web.page.goto(web.serving.base + address);
      lists.push(await web.page.$eval('#start', (e) => e.innerHTML));
      assert.ok(lists[lists.length - 1].includes('?program=trans_gr'), address);
      // Its links start a program at the same address.
      await Promise.all([web.page.waitForNavigation(), web.page.click('#programs a[href="?program=trans_gr"]')]);
      assert.equal(new URL(web.page.url()).pathname, '/' + address);
      await web.page.waitForFunction(() => window.looplab.state === 'waiting');
      assert.notEqual(await web.page.evaluate(() => looplab.screenPNG()), null, `${address}: trans_gr's screen`);
    }
    assert.equal(lists[1], lists[0], 'the same start page');
  });

  it('says so for a program that is not there', async () => {
    await web.page.goto(`${web.serving.base}?program=no_such`);
    assert.match(await web.page.$eval('#start', (e) => e.textContent), /no_such/);
    assert.equal(await web.page.$eval('#start', (e) => e.hidden), false);
  });

  it('ends with the status, then starts again afresh or goes back to the list', async () => {
    await openProgram(web.page, web.serving.base, 'trans_tx');
    const first = await web.page.evaluate(() => looplab.terminalText());
    await typeLine(web.page, 'Иванов');
    await waitFor(web.page, 1);
    const typed = await web.page.evaluate(() => looplab.terminalText());
    assert.ok(typed.startsWith(first + 'Иванов\n'));
    assert.equal(await web.page.$eval('#ended', (e) => e.hidden), true);

    // A program that ends: osc_f1 without a task.
    await openProgram(web.page, web.serving.base, 'osc_f1');
    const ended = await web.page.evaluate(() => ({ state: looplab.state, status: looplab.exitStatus }));
    assert.equal(ended.state, 'ended');
    assert.notEqual(ended.status, null);
    assert.ok((await web.page.$eval('#ended', (e) => !e.hidden && e.textContent)).includes(`код завершения ${ended.status}`));
    const said = await web.page.evaluate(() => looplab.terminalText());
    assert.notEqual(said, '');

    await web.page.click('#again');
    await web.page.waitForFunction(() => window.looplab.state === 'ended');
    // The same run once more, nothing of the last one kept.
    assert.equal(await web.page.evaluate(() => looplab.terminalText()), said);
    assert.equal(await web.page.evaluate(() => looplab.exitStatus), ended.status);

    await Promise.all([web.page.waitForNavigation(), web.page.click('#back')]);
    await web.page.waitForFunction(() => !document.getElementById('start').hidden);
    assert.equal(new URL(web.page.url()).searchParams.get('program'), null);
  });

  it('starts a console program again with its state fresh', async () => {
    await openProgram(web.page, web.serving.base, 'step_tf');
    const start = await web.page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    await typeLine(web.page, '0');
    await waitFor(web.page, start.waits);
    // The run restarted from the page, while it waits in the middle.
    await web.page.evaluate(() => { document.getElementById('again').hidden = false; });
    await web.page.evaluate(() => document.getElementById('again').click());
    await web.page.waitForFunction(() => window.looplab.state === 'waiting');
    const again = await web.page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    assert.deepEqual(again, start);
  });

  it('keeps the focus in its field, where typed keys make the line', async () => {
    await openProgram(web.page, web.serving.base, 'step_tf');
    const start = await web.page.evaluate(() => ({ text: looplab.terminalText(), waits: looplab.waits }));
    // A click elsewhere on the page leaves the focus where typing lands.
    await web.page.mouse.click(5, 300);
    await web.page.waitForFunction(() => document.activeElement === document.getElementById('input'));
    // Keys with their key events this time, a mistake taken back.
    await web.page.keyboard.type('12');
    await web.page.keyboard.press('Backspace');
    await web.page.keyboard.press('Enter');
    await waitFor(web.page, start.waits);
    assert.ok((await web.page.evaluate(() => looplab.terminalText())).startsWith(start.text + '1\n'));
  });
});
