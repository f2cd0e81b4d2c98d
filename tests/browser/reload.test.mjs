// Development reload in Chromium against the real server: an open tab reloads once when a page
// file of the site changes, and shows the new page.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after, before, test } from 'node:test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { countingPage, launchBrowser, startServer } from './harness.mjs';

const site = join(dirname(fileURLToPath(import.meta.url)), 'site');
let copy;
let server;
let browser;

before(async () => {
  // A copy of its own: the test changes a page file, which the server watches.
  copy = mkdtempSync(join(tmpdir(), 'wendril-reload-'));
  cpSync(site, copy, { recursive: true });
  server = await startServer(copy, { env: { WENDRIL_LIVE_RELOAD: '1' } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
  if (copy) rmSync(copy, { recursive: true, force: true });
});

test('development reload reloads an open tab when a page file changes', async () => {
  const { page, counts } = await countingPage(browser);
  await page.goto(server.url + '/');
  assert.equal(await page.textContent('h1'), 'Browser tests');
  assert.equal(await page.locator('script[src="/_wendril/reload.js"]').count(), 1);
  const file = join(copy, 'index.html');
  writeFileSync(file, readFileSync(file, 'utf8').replace(/<h1>.*<\/h1>/, '<h1>Changed on disk</h1>'));
  await page.waitForFunction(() => document.querySelector('h1')?.textContent === 'Changed on disk',
    null, { timeout: 20000 });
  assert.equal(counts.loads, 2);
  assert.equal(counts.errors, undefined);
  await page.close();
});
