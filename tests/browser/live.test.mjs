// Live blocks in Chromium against the real server: actions update a block in place, with one
// document load, and the server refuses state tokens that were changed, moved or outlived.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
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

async function open(path) {
  const { page, counts } = await countingPage(browser);
  await page.goto(server.url + path);
  await page.waitForFunction(() => window.WendrilLive !== undefined);
  return { page, counts };
}

describe('in the browser', () => {
  test('a counter clicked twice shows 2 with one document load', async () => {
    const { page, counts } = await open('/counter');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '1');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '2');
    assert.equal(counts.loads, 1);
    assert.equal(counts.errors, undefined);
    await page.close();
  });

  test('a file page sends a file with its form action', async () => {
    const { page, counts } = await open('/upload');
    await page.setInputFiles('input[type=file]',
      { name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
    await page.click('button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.got').textContent !== 'nothing');
    assert.equal(await page.textContent('.got'), 'note.txt 5 text/plain');
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a portal shows its content elsewhere, redraws it there, and takes it home', async () => {
    const { page, counts } = await open('/portal');
    await page.waitForSelector('#layer .far');
    // A handler inside the portal belongs to its block.
    await page.click('.far-add');
    await page.waitForFunction(() => document.querySelector('#layer .far').textContent === 'far 1');
    assert.equal(await page.textContent('output'), '1');
    // When only the destination goes, the content moves back into its template.
    await page.evaluate(() => document.querySelector('#layer').remove());
    await page.click('.near-add');
    await page.waitForFunction(() => document.querySelector('output').textContent === '2');
    assert.equal(await page.evaluate(() => document.querySelector('template').content.querySelector('.far').textContent), 'far 2');
    assert.equal(await page.locator('[data-wd-portal-container]').count(), 0);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a model form keeps its draft across a live update of its block', async () => {
    const { page, counts } = await open('/draft');
    const posts = [];
    await page.route('**/_forms/note', async (route) => {
      posts.push(route.request().postData());
      await route.fulfill({ status: 204 });
    });
    await page.fill('input[name=title]', 'Typed');
    await page.click('button[type=button]');
    await page.waitForFunction(() => document.querySelector('output').textContent === '1');
    // The form was drawn anew: the typed title came back, the field nobody edited shows the server's.
    assert.equal(await page.inputValue('input[name=title]'), 'Typed');
    assert.equal(await page.inputValue('input[name=body]'), 'Kept 1');
    assert.equal(await page.textContent('[data-wd-save-status]'), 'Unsaved changes');
    await page.click('button[type=submit]');
    await page.waitForFunction(() => document.querySelector('[data-wd-save-status]').textContent === 'Saved');
    assert.deepEqual(posts, ['_key=7&_token=t&_return=%2Fdraft&title=Typed']);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('class components keep their fields as live state, each its own', async () => {
    const { page, counts } = await open('/classes');
    const second = page.locator('[data-wd-live]').nth(1);
    await second.locator('.one').click();
    await page.waitForFunction(() => document.querySelectorAll('output')[1].textContent === '11');
    await second.locator('.one').click();
    await page.waitForFunction(() => document.querySelectorAll('output')[1].textContent === '12');
    // A method of the component changes the same state through $this.
    await second.locator('.five').click();
    await page.waitForFunction(() => document.querySelectorAll('output')[1].textContent === '17');
    await page.locator('[data-wd-live]').nth(0).locator('.one').click();
    await page.waitForFunction(() => document.querySelectorAll('output')[0].textContent === '1');
    assert.deepEqual(await page.$$eval('output', (all) => all.map((o) => o.textContent)), ['1', '17']);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a class component renders again once an action changed its fields', async () => {
    const { page, counts } = await open('/steps');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '1 small');
    await page.click('button');
    // render() worked out "big" from the new count: it ran again, not just the template.
    await page.waitForFunction(() => document.querySelector('output').textContent === '2 big');
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a form shows its validation errors without a reload, then saves', async () => {
    const { page, counts } = await open('/signup');
    await page.click('button[type=submit]');
    await page.waitForSelector('.errors li');
    assert.equal(await page.textContent('.errors li'), 'Name is required.');
    assert.equal(await page.isHidden('.dirty'), true);
    await page.fill('#name', 'Ada');
    // Typed but not sent yet: the marker of that binding shows.
    assert.equal(await page.isVisible('.dirty'), true);
    await page.click('button[type=submit]');
    await page.waitForFunction(() => document.querySelector('.saved').textContent === 'Ada');
    assert.equal(await page.isHidden('.dirty'), true);
    assert.equal(await page.isHidden('.failed'), true);
    assert.equal(await page.locator('.errors li').count(), 0);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('sorting by keyboard and by dragging reorders the list on the server', async () => {
    const { page, counts } = await open('/sort');
    await page.focus('li[data-wd-sort-item="a"]');
    await page.keyboard.press('Alt+ArrowDown');
    await page.waitForFunction(() => document.querySelector('.order').textContent === 'b,a,c');
    await page.dragAndDrop('li[data-wd-sort-item="c"]', 'li[data-wd-sort-item="b"]',
      { targetPosition: { x: 5, y: 2 } });
    await page.waitForFunction(() => document.querySelector('.order').textContent === 'c,b,a');
    // The list is the server's: the browser never reorders it itself.
    assert.deepEqual(await page.$$eval('li', (items) => items.map((i) => i.textContent)), ['c', 'b', 'a']);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('dragging a card tells the server where it ended', async () => {
    const { page } = await open('/sort');
    const card = await page.locator('.card').boundingBox();
    await page.mouse.move(card.x + 5, card.y + 5);
    await page.mouse.down();
    await page.mouse.move(card.x + 55, card.y + 30, { steps: 5 });
    await page.mouse.move(card.x + 105, card.y + 55, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction(() => document.querySelector('.where').textContent === '110,60');
    assert.equal(await page.$eval('.card', (c) => c.style.left), '110px');
    await page.close();
  });

  test('each live component keeps its own state', async () => {
    const { page, counts } = await open('/components');
    const outputs = () => page.$$eval('output', (all) => all.map((o) => o.textContent));
    await page.click('text=Plus');
    await page.waitForFunction(() => document.querySelectorAll('output')[1].textContent === '2');
    await page.click('text=Plus');
    await page.waitForFunction(() => document.querySelectorAll('output')[1].textContent === '3');
    assert.deepEqual(await outputs(), ['5', '3']);
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a live-navigate link replaces the page in place, and its blocks work', async () => {
    const { page, counts } = await open('/components');
    await page.click('text=Counter');
    await page.waitForFunction(() => location.pathname === '/counter' && document.title === 'Counter');
    await page.click('button');
    await page.waitForFunction(() => document.querySelector('output').textContent === '1');
    assert.equal(counts.loads, 1);
    await page.goBack();
    await page.waitForFunction(() => document.title === 'Components');
    await page.close();
  });

  test('an event a handler emits reaches the listening block', async () => {
    const { page, counts } = await open('/events');
    await page.click('text=Add');
    await page.waitForFunction(() => document.querySelector('#summary output').textContent === '10');
    await page.click('text=Add');
    await page.waitForFunction(() => document.querySelector('#summary output').textContent === '20');
    assert.equal(counts.loads, 1);
    await page.close();
  });

  test('a client directive follows its element through live updates', async () => {
    const { page } = await open('/directives');
    await page.waitForFunction(() => document.querySelector('p').getAttribute('data-stamped') === 'n0');
    await page.click('text=Next');
    // The value changed: the old instance is cleaned up and a new one sees the new value.
    await page.waitForFunction(() => document.querySelector('p').getAttribute('data-stamped') === 'n1');
    assert.equal(await page.evaluate(() => window.stops), 1);
    await page.close();
  });

  test('a model form saves its edited fields in the background', async () => {
    const { page, counts } = await open('/note');
    const posts = [];
    let answer = { status: 204 };
    await page.route('**/_forms/note', async (route) => {
      const request = route.request();
      posts.push({ body: request.postData(), header: request.headers()['x-wendril-model-form'] });
      await route.fulfill(answer);
    });
    await page.fill('input[name=title]', 'New');
    await page.waitForFunction(() => document.querySelector('[data-wd-save-status]').textContent === 'Saved');
    assert.equal(posts.length, 1);
    assert.equal(posts[0].header, 'save');
    // Only the edited field travels beside the fixed three.
    assert.equal(posts[0].body, '_key=7&_token=t&_return=%2Fnote&title=New');
    answer = { status: 422, contentType: 'text/plain', body: 'The title is too short.' };
    await page.uncheck('input[name=done]');
    await page.waitForFunction(() =>
      document.querySelector('[data-wd-save-status]').textContent === 'The title is too short.');
    assert.equal(posts[1].body, '_key=7&_token=t&_return=%2Fnote&done=false');
    assert.equal(counts.loads, 1);
    await page.close();
  });
});

// The block's state and the first handler's argument token, as the page carries them.
function tokens(html, block) {
  const start = html.indexOf(`data-wd-live="${block}"`);
  const state = /data-wd-state="([^"]*)"/.exec(html.slice(start))[1];
  const args = /data-wd-args-0="([^"]*)"/.exec(html.slice(start))[1];
  return { state, args };
}

async function post(base, body) {
  const answer = await fetch(base + '/_wd/live', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ handler: 0, binds: {}, event: {}, ...body }),
  });
  return { status: answer.status, text: await answer.text() };
}

describe('state tokens', () => {
  const expired = 'This page has expired. Reload to continue.';

  test('a token as the page carries it answers the block', async () => {
    const html = await (await fetch(server.url + '/counter')).text();
    const answer = await post(server.url, { page: '/counter', block: 'counter', ...tokens(html, 'counter') });
    assert.equal(answer.status, 200);
    assert.match(answer.text, /<output>1<\/output>/);
    assert.ok(answer.text.startsWith('<div data-wd-live="counter"'));
  });

  test('changed, moved and outlived tokens are refused with 409', async () => {
    const counter = await (await fetch(server.url + '/counter')).text();
    const { state, args } = tokens(counter, 'counter');
    const sort = await (await fetch(server.url + '/sort')).text();
    const board = tokens(sort, 'board');
    // One character of the payload changed, then one of the signature.
    const flip = (text, at) => text.slice(0, at) + (text[at] === 'A' ? 'B' : 'A') + text.slice(at + 1);
    const cases = [
      { name: 'payload changed', body: { page: '/counter', block: 'counter', state: flip(state, 3), args } },
      { name: 'signature changed', body: { page: '/counter', block: 'counter', state: flip(state, state.length - 5), args } },
      { name: 'arguments changed', body: { page: '/counter', block: 'counter', state, args: flip(args, 1) } },
      { name: 'no state', body: { page: '/counter', block: 'counter', args } },
      { name: 'another block', body: { page: '/sort', block: 'tasks', state: board.state, args: board.args } },
      { name: 'another page', body: { page: '/sort', block: 'tasks', state, args } },
    ];
    for (const { name, body } of cases) {
      const answer = await post(server.url, body);
      assert.equal(answer.status, 409, name);
      assert.equal(answer.text, expired, name);
    }
  });

  test('tokens of an earlier server, or of a handler since edited, are refused', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'wendril-live-'));
    try {
      cpSync(site, folder, { recursive: true });
      let other = await startServer(folder);
      const html = await (await fetch(other.url + '/counter')).text();
      const old = tokens(html, 'counter');
      // The same page's handler edited: its action proof changed.
      const file = join(folder, 'counter.html');
      writeFileSync(file, readFileSync(file, 'utf8').replace('$count += 1', '$count += 2'));
      let answer = await post(other.url, { page: '/counter', block: 'counter', ...old });
      assert.equal(answer.status, 409);
      // A restarted server has a new secret: every page open before it expires.
      writeFileSync(file, readFileSync(file, 'utf8').replace('$count += 2', '$count += 1'));
      await other.stop();
      other = await startServer(folder);
      answer = await post(other.url, { page: '/counter', block: 'counter', ...old });
      assert.equal(answer.status, 409);
      await other.stop();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test("a class component's answers follow render() for the fields the action left", async () => {
    const html = await (await fetch(server.url + '/steps')).text();
    assert.match(html, /<output>0 small<\/output>/);
    let state = tokens(html, 'steps');
    const seen = [];
    for (let i = 0; i < 3; i++) {
      const answer = await post(server.url, { page: '/steps', block: 'steps', ...state });
      assert.equal(answer.status, 200);
      seen.push(/<output>([^<]*)<\/output>/.exec(answer.text)[1]);
      state = tokens(answer.text, 'steps');
    }
    assert.deepEqual(seen, ['1 small', '2 big', '3 big']);
    // On a page without a route each of its tokens is wrapped once more; the inner token alone,
    // or the wrapper of another component's token, is refused.
    const inner = (token) => JSON.parse(Buffer.from(token.split('.')[0], 'base64url').toString())['component-proof'];
    assert.equal(typeof inner(state.state), 'string');
    assert.equal(typeof inner(state.args), 'string');
    const classes = await (await fetch(server.url + '/classes')).text();
    const refused = [
      { ...state, state: inner(state.state) },
      { ...state, args: inner(state.args) },
      tokens(classes, /data-wd-live="([^"]+)"/.exec(classes)[1]),
    ];
    for (const body of refused) {
      const answer = await post(server.url, { page: '/steps', block: 'steps', ...body });
      assert.equal(answer.status, 409);
    }
  });

  test('bound values must be ones a form control sends, under keys the block rendered', async () => {
    const html = await (await fetch(server.url + '/signup')).text();
    const { state, args } = tokens(html, 'signup');
    const base = { page: '/signup', block: 'signup', state, args };
    let answer = await post(server.url, { ...base, binds: { name: { a: 1 } } });
    assert.equal(answer.status, 422);
    assert.equal(answer.text, "The value sent for name isn't one a form control sends: text, a number, true or false, or a list of those.");
    // A key the block never bound was not signed with its state.
    answer = await post(server.url, { ...base, binds: { saved: 'x' } });
    assert.equal(answer.status, 409);
    answer = await post(server.url, { ...base, binds: { name: 'Grace' } });
    assert.equal(answer.status, 200);
    assert.match(answer.text, /<p class="saved">Grace<\/p>/);
  });

  test('the live endpoint takes only JSON posts and live uploads', async () => {
    assert.equal((await fetch(server.url + '/_wd/live')).status, 405);
    const text = await fetch(server.url + '/_wd/live', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: '{}' });
    assert.equal(text.status, 415);
    // A live upload holds the request in "state", files beside it, and nothing else.
    const html = await (await fetch(server.url + '/upload')).text();
    const request = JSON.stringify({ page: '/upload', block: 'u', handler: 0, ...tokens(html, 'u') });
    const file = new Blob(['hello'], { type: 'text/plain' });
    const forms = [
      ['the request and a file', [['state', request], ['doc', file]], 200],
      ['a second field', [['state', request], ['other', 'x'], ['doc', file]], 400],
      ['no file', [['state', request]], 400],
      ['no state', [['doc', file]], 400],
    ];
    for (const [what, fields, status] of forms) {
      const form = new FormData();
      for (const [name, value] of fields) {
        if (value instanceof Blob) form.append(name, value, 'note.txt'); else form.append(name, value);
      }
      const answer = await fetch(server.url + '/_wd/live', { method: 'POST', body: form });
      assert.equal(answer.status, status, what);
      if (status === 200) assert.match(await answer.text(), /note\.txt 5 text\/plain/);
    }
    const script = await fetch(server.url + '/_wd/live.js');
    assert.equal(script.headers.get('content-type'), 'text/javascript; charset=utf-8');
  });
});
