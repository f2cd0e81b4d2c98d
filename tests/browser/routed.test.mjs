// Live blocks of routes' views in Chromium against the real server: their requests go to the
// page's own address with the route's proof, lazy and deferred blocks load on their own, an
// action streams text before it ends, and files travel with a form's action. Over sockets: the
// route proof and the live request's shape are checked before any handler runs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { countingPage, launchBrowser, startServer } from './harness.mjs';

const site = join(dirname(fileURLToPath(import.meta.url)), 'routed');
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

async function open(path) {
  const { page, counts } = await countingPage(browser);
  const posts = [];
  page.on('request', (request) => {
    if (request.method() === 'POST') {
      posts.push({ url: new URL(request.url()).pathname, live: request.headers()['x-wendril-live'] });
    }
  });
  await page.goto(server.url + path);
  await page.waitForFunction(() => window.WendrilLive !== undefined);
  return { page, counts, posts };
}

describe('in the browser', () => {
  test('a routed counter clicked twice shows 2, posting to its own address', async () => {
    const { page, counts, posts } = await open('/counter');
    const route = await page.getAttribute('[data-wd-live]', 'data-wd-route');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '1');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '2');
    assert.equal(counts.loads, 1);
    assert.deepEqual(posts, [{ url: '/counter', live: route }, { url: '/counter', live: route }]);
    await page.close();
  });

  test('a deferred block loads at once, a lazy one when it is scrolled into view', async () => {
    const { page, counts, posts } = await open('/lazy');
    await page.waitForSelector('.deferred');
    assert.equal(await page.textContent('.deferred'), 'deferred 5');
    assert.equal(await page.isVisible('#below .wait'), true);
    await page.click('#later button');
    await page.waitForFunction(() => document.querySelector('.deferred').textContent === 'deferred 6');
    assert.equal(posts.length, 2);
    await page.locator('#below').scrollIntoViewIfNeeded();
    await page.waitForSelector('.seen');
    assert.equal(await page.locator('#below .wait').count(), 0);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('an action streams into its target before it finishes', async () => {
    const { page } = await open('/stream');
    // Each frame lands while the action still runs: the block has not been redrawn yet.
    await page.evaluate(() => {
      window.framesSeen = [];
      WendrilLive.on('stream', (d) => {
        window.framesSeen.push(d.element.innerHTML + ' | ' + document.querySelector('.state').textContent);
      });
    });
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('.state').textContent === 'done');
    assert.deepEqual(await page.evaluate(() => window.framesSeen),
      ['one  | idle', 'one <b>two</b> | idle']);
    await page.close();
  });

  test('a stream whose answer then sets a cookie fails and puts the target back', async () => {
    const { page } = await open('/cookie');
    await page.evaluate(() => {
      window.seen = [];
      WendrilLive.on('stream', (d) => { window.seen.push(d.element.textContent); });
      WendrilLive.on('error', (d) => { window.seen.push('error ' + d.status); });
    });
    await page.click('button');
    await page.waitForFunction(() => window.seen.includes('error 500'));
    assert.deepEqual(await page.evaluate(() => window.seen), ['one ', 'one two', 'error 500']);
    assert.equal(await page.textContent('pre'), 'before');
    assert.equal(await page.textContent('.state'), 'idle');
    await page.close();
  });

  test('a form sends its file with the action', async () => {
    const { page, counts } = await open('/upload');
    await page.setInputFiles('input[type=file]',
      { name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    await page.click('button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.got').textContent !== 'nothing');
    assert.equal(await page.textContent('.got'), 'note.txt 5 text/plain');
    assert.equal(counts.loads, 1);
    await page.close();
  });
});

describe('over sockets', () => {
  async function tokens(path) {
    const html = await (await fetch(server.url + path)).text();
    const read = (name) => html.match(new RegExp(`${name}="([^"]*)"`))[1];
    const args = [...html.matchAll(/data-wd-args-(\d+)="([^"]*)"/g)].map((m) => m[2]);
    return { route: read('data-wd-route'), state: read('data-wd-state'), args: args[0], all: args };
  }
  function post(path, route, body, type = 'application/json', more = {}) {
    return fetch(server.url + path, {
      method: 'POST', body, headers: { 'Content-Type': type, 'X-Wendril-Live': route, ...more },
    });
  }

  test('an action streams only when asked, and ends with a final frame', async () => {
    const { route, state, all } = await tokens('/stream');
    const click = (handler) => JSON.stringify({ page: '/stream', block: 's', handler, state, args: all[handler] });
    const streamed = await post('/stream', route, click(0), 'application/json', { 'X-Wendril-Stream': '1' });
    assert.equal(streamed.headers.get('content-type'), 'application/x-ndjson; charset=utf-8');
    assert.equal(streamed.headers.get('cache-control'), 'private, no-store');
    assert.equal(streamed.headers.get('x-accel-buffering'), 'no');
    const frames = (await streamed.text()).trim().split('\n').map((line) => JSON.parse(line));
    assert.deepEqual(frames.slice(0, 2), [
      { type: 'stream', target: 'out', text: 'one ', mode: 'replace', html: false },
      { type: 'stream', target: 'out', text: '<b>two</b>', mode: 'append', html: true },
    ]);
    assert.deepEqual(Object.keys(frames[2]), ['type', 'status', 'html', 'fragment', 'location']);
    assert.equal(frames[2].status, 200);
    assert.equal(frames[2].fragment, true);
    assert.match(frames[2].html, /<p class="state">done<\/p>/);
    // Not asked: the same action answers the fragment alone and its stream commands do nothing.
    const plain = await post('/stream', route, click(0));
    assert.equal(plain.headers.get('x-wendril-fragment'), '1');
    assert.match(await plain.text(), /^<div data-wd-live="s"[^]*<pre data-wd-live-stream="out">before<\/pre>/);
    // Asked, but nothing emitted: an ordinary answer.
    const quiet = await post('/stream', route, click(2), 'application/json', { 'X-Wendril-Stream': '1' });
    assert.equal(quiet.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(quiet.headers.get('x-wendril-fragment'), '1');
    // A redirect after streaming travels in the final frame.
    const away = await post('/stream', route, click(1), 'application/json', { 'X-Wendril-Stream': '1' });
    const last = JSON.parse((await away.text()).trim().split('\n').at(-1));
    assert.deepEqual([last.type, last.status, last.fragment, last.location], ['final', 302, false, '/counter']);
  });

  test('a live request is checked before its handler runs', async () => {
    const { route, state, args } = await tokens('/counter');
    const click = JSON.stringify({ page: '/counter', block: 'counter', handler: 0, state, args });
    const ok = await post('/counter', route, click);
    assert.equal(ok.status, 200);
    assert.equal(ok.headers.get('x-wendril-fragment'), '1');
    assert.match(await ok.text(), /<output>1<\/output>/);
    const cases = [
      ['the proof of another address', '/counter?other=1', route, click, 'application/json', 409],
      ['a changed proof', '/counter', route.slice(0, -2) + (route.at(-2) === 'A' ? 'E' : 'A') + '=', click,
        'application/json', 409],
      ['a body that is not JSON', '/counter', route, click, 'text/plain', 415],
      ['JSON that is no live request', '/counter', route, '[1, 2]', 'application/json', 400],
      ['a state token of another block', '/counter', route,
        JSON.stringify({ block: 'counter', handler: 0, state: 'e30=.x', args }), 'application/json', 409],
    ];
    for (const [what, path, proof, body, type, status] of cases) {
      const answer = await post(path, proof, body, type).catch((error) => {
        throw new Error(`${what}: ${error.cause || error}`);
      });
      assert.equal(answer.status, status, what);
    }
  });
});
