// A rendered page opened in Chromium: the template's value reaches the document.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { countingPage, launchBrowser, startServer } from './harness.mjs';

const site = join(dirname(fileURLToPath(import.meta.url)), 'site');
let server;
let browser;

before(async () => {
  server = await startServer(site);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a rendered page shows its values', async () => {
  const { page, counts } = await countingPage(browser);
  await page.goto(server.url + '/');
  assert.equal(await page.textContent('h1'), 'Browser tests');
  assert.equal(counts.loads, 1);
  await page.close();
});
