// Signing in with a password in Chromium against the real server: the sign-in check sends the
// browser to the sign-in page and back to the page it asked for, and the signed-in user saves
// a model form of a note they own.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser, startServer } from './harness.mjs';

const work = mkdtempSync(join(tmpdir(), 'wendril-signin-'));
const site = join(work, 'site');
let server;
let browser;

before(async () => {
  cpSync(join(dirname(fileURLToPath(import.meta.url)), 'signin'), site, { recursive: true });
  server = await startServer(site, {
    env: { WENDRIL_LIVE_RELOAD: '0', XDG_DATA_HOME: join(work, 'data'),
      XDG_STATE_HOME: join(work, 'state') },
  });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(work, { recursive: true, force: true });
});

test('a signed-in owner saves a model form, after signing in on the way', async () => {
  const seeded = await fetch(`${server.url}/seed`).then((answer) => answer.json());
  const page = await browser.newPage();
  await page.goto(`${server.url}/notes/${seeded.note}/edit`);
  assert.equal(new URL(page.url()).pathname, '/login');
  const [cookie] = await page.context().cookies();
  assert.equal(cookie.name, 'wd_session');
  assert.equal(cookie.httpOnly, true);
  assert.equal(cookie.sameSite, 'Lax');

  await page.fill('input[name=email]', 'ann@example.com');
  await page.fill('input[name=password]', 'wrong-horse-9');
  await page.click('button');
  await page.waitForURL(/failed=1/);

  await page.fill('input[name=email]', 'ann@example.com');
  await page.fill('input[name=password]', 'correct-horse-9');
  await page.click('button');
  await page.waitForURL(`${server.url}/notes/${seeded.note}/edit`);
  const [signedIn] = await page.context().cookies();
  assert.notEqual(signedIn.value, cookie.value, 'signing in gives the session a new id');

  await page.fill('input[name=title]', 'Changed in the browser');
  await Promise.all([
    page.waitForResponse((answer) => answer.url().endsWith('/_forms/edit_note')),
    page.click('button'),
  ]);
  const note = await fetch(`${server.url}/notes/${seeded.note}`).then((answer) => answer.json());
  assert.deepEqual(note, { title: 'Changed in the browser' });

  // Without the browser's session the same form is sent to sign in, and nothing changes.
  const stranger = await fetch(`${server.url}/_forms/edit_note`, {
    method: 'POST', redirect: 'manual',
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
    body: `_key=${seeded.note}&title=Stolen`,
  });
  assert.equal(stranger.status, 302);
  assert.equal(stranger.headers.get('location'), '/login');
  await page.close();
});
