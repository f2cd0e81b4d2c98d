// The browser half of passkey buttons in Chromium with a virtual authenticator: the ceremony's
// options and verify posts, the credential sent back, the statuses and redirects. The passkey
// endpoints belong to sign-in, so playwright's request routing answers them here.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { after, before, test } from 'node:test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { countingPage, launchBrowser, startServer } from './harness.mjs';

const site = join(dirname(fileURLToPath(import.meta.url)), 'site');
let server;
let browser;

before(async () => {
  server = await startServer(site, { env: { WENDRIL_LIVE_RELOAD: '0' } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const b64url = (bytes) => Buffer.from(bytes).toString('base64url');

// A page with a virtual authenticator, whose passkey endpoints `answer` (path, body) answers.
async function open(answer) {
  const { page, counts } = await countingPage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('WebAuthn.enable');
  await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: { protocol: 'ctap2', transport: 'internal', hasResidentKey: true,
      hasUserVerification: true, isUserVerified: true, automaticPresenceSimulation: true },
  });
  const posts = [];
  await page.route('**/_wd/passkeys/**', async (route) => {
    const path = new URL(route.request().url()).pathname;
    const body = route.request().postDataJSON();
    posts.push({ path, body });
    const [status, json] = answer(path, body);
    await route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(json) });
  });
  // WebAuthn takes a host name, not an address, as the relying party.
  await page.goto(`http://localhost:${server.port}/passkeys`);
  await page.waitForFunction(() => window.WendrilLive !== undefined);
  return { page, counts, posts };
}

const creation = (name) => ({
  challenge: b64url(randomBytes(32)), rp: { id: 'localhost', name: 'Test' },
  user: { id: b64url(Buffer.from('user-1')), name, displayName: name },
  pubKeyCredParams: [{ type: 'public-key', alg: -7 }],
  authenticatorSelection: { residentKey: 'required', userVerification: 'required' },
});

test('a passkey is added, then signs in and follows the server to a page of the site', async () => {
  const { page, posts } = await open((path) => {
    if (path.endsWith('/register/options')) return [200, creation('ada')];
    if (path.endsWith('/login/options')) {
      return [200, { publicKey: { challenge: b64url(randomBytes(32)), rpId: 'localhost', userVerification: 'required' } }];
    }
    if (path.endsWith('/login/verify')) return [200, { ok: true, redirect: '/counter' }];
    return [200, { ok: true }];
  });
  await page.click('#add');
  await page.waitForFunction(() => document.querySelector('#add + span').textContent === ' Passkey added.');
  assert.equal(await page.isEnabled('#add'), true);
  await Promise.all([page.waitForURL('**/counter'), page.click('#in')]);
  assert.deepEqual(posts.map((p) => p.path), ['/_wd/passkeys/register/options',
    '/_wd/passkeys/register/verify', '/_wd/passkeys/login/options', '/_wd/passkeys/login/verify']);
  const [, added, , signed] = posts.map((p) => p.body);
  assert.equal(added.type, 'public-key');
  assert.match(added.response.attestationObject, /^[A-Za-z0-9_-]+$/);
  assert.equal(signed.id, added.id);
  assert.match(signed.response.signature, /^[A-Za-z0-9_-]+$/);
  await page.close();
});

test('failures show their messages and keep the page', async () => {
  const { page, counts, posts } = await open((path, body) => {
    if (path.endsWith('/signup/options')) return [200, creation(body.name)];
    if (path.endsWith('/signup/verify')) return [200, { ok: false }];
    return [403, { error: 'Sign-ups are closed.' }];
  });
  await page.click('#join');
  await page.waitForFunction(() => document.querySelector('#join + span').textContent.includes('verify'));
  assert.equal(await page.textContent('#join + span'), ' The server could not verify the passkey.');
  assert.deepEqual(posts[0].body, { name: 'Ada' });
  await page.click('#in');
  await page.waitForFunction(() => document.querySelector('#in + span').textContent.includes('closed'));
  assert.equal(await page.textContent('#in + span'), ' Sign-ups are closed.');
  await page.click('#away');
  assert.equal(await page.textContent('#away + span'),
    ' The passkey redirect must be on this site and contain no credentials.');
  assert.equal(posts.length, 3);
  assert.equal(counts.loads, 1);
  await page.close();
});
