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

  it('lists every program with a line in Russian, each starting it', async () => {
    await web.page.goto(web.serving.base);
    const items = await web.page.$$eval('#programs li', (lis) => lis.map((li) => ({
      name: li.querySelector('a').textContent, href: li.querySelector('a').getAttribute('href'),
      text: li.textContent })));
    assert.deepEqual(items.map((i) => i.name).sort(), [...SUITE].sort());
    for (const i of items) {
      assert.equal(i.href, `?program=${i.name}`);
      assert.match(i.text.slice(i.name.length), /[А-Яа-я]{4,}/);
    }
    await Promise.all([web.page.waitForNavigation(), web.page.click('#programs a[href="?program=step_tf"]')]);
    await web.page.waitForFunction(() => window.looplab.state === 'waiting');
    assert.match(await web.page.evaluate(() => looplab.terminalText()), /РАСЧЕТ ПЕРЕХОДНОЙ КРИВОЙ/);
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
    const stderr = await web.page.evaluate(() => looplab.stderrText());
    assert.notEqual(stderr, '');

    await web.page.click('#again');
    await web.page.waitForFunction(() => window.looplab.state === 'ended');
    // The same run once more, nothing of the last one kept.
    assert.equal(await web.page.evaluate(() => looplab.stderrText()), stderr);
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
