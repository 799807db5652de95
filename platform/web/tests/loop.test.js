// The suite's object on the page: what trans_gr leaves in its settings files
// is shown in one line each, with the programs that open on it; and the
// line of an object as a student writes it.
'use strict';

const assert = require('node:assert/strict');
const { describe, it } = require('node:test');
const { openProgram, useBrowser } = require('./support');
const { runPageScreens } = require('./screens');

describe('the suite\'s object on the page', () => {
  const web = useBrowser();

  it('shows the object and the settings trans_gr kept, with links to the programs', async () => {
    const page = web.page;
    await openProgram(page, web.serving.base, 'trans_gr');
    // Leaving the object form and the PID's settings writes both files.
    await runPageScreens(page, 'Enter Esc Down Enter Esc Down*5 Enter\n');
    await page.waitForFunction(() => window.looplab.state === 'ended' && window.looplab.stored === true,
      { timeout: 30000 });
    await page.goto(`${web.serving.base}?`);
    await page.waitForFunction(() => {
      const s = document.getElementById('suite-loop');
      return s && !s.hidden;
    }, { timeout: 30000 });
    const shown = await page.evaluate(() => ({
      lines: [...document.querySelectorAll('#suite-loop-lines li')].map((li) => li.textContent),
      links: [...document.querySelectorAll('#suite-loop-open a')].map((a) => a.getAttribute('href')),
    }));
    assert.deepEqual(shown.lines, ['W(s) = e^(−0.2s) / (1 + s)', 'ПИД: fр = 2.8, K0 = 3.35, K1 = 2.33, K2 = 0.25']);
    assert.deepEqual(shown.links, ['?program=trans_gr', '?program=afc_m', '?program=osc_main']);
  });

  it('writes an object as a student reads it', async () => {
    const cases = [
      ['0\n2\n 1.0E+00\n 1.0E+00\n 4.0E+00\n 3.0E+00\n 1.2E+00\n 8.0E-01\n', 'W(s) = 1.2·e^(−0.8s) / (1 + 4s + 3s²)'],
      ['1\n1\n 1\n-0.5\n 0\n 1\n 2\n 0\n', 'W(s) = 2·(1 − 0.5s) / s'],
      ['0\n0\n 1\n 1\n-3\n 0\n', 'W(s) = −3'],
      ['0\n3\n 1\n 1\n 3\n 3\n 1\n 1\n 0.5\n', 'W(s) = e^(−0.5s) / (1 + 3s + 3s² + s³)'],
      ['7\n0\n1\n', null],  // a degree no form takes: the programs refuse the file
      ['0\n2\n 1\n x\n', null],
    ];
    for (const [file, line] of cases) {
      const got = await web.page.evaluate((t) => window.looplabLoop.objectLine(new TextEncoder().encode(t)), file);
      assert.equal(got, line, file);
    }
  });
});
