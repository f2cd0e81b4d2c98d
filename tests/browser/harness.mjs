// Shared by the browser tests: starts the real `wendril serve` on a free loopback port and
// launches Debian's Chromium through playwright-core (pinned in tools/schema-check).
//
//   const server = await startServer(site);        // { url, port, stop() }
//   const browser = await launchBrowser();         // a playwright Browser
//
// The wendril binary comes from the WENDRIL environment variable (ctest sets it).
import { spawn } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { createRequire } from 'node:module';
import { connect, createServer } from 'node:net';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const tools = resolve(here, '../../tools/schema-check');
const { chromium } = createRequire(join(tools, 'package.json'))('playwright-core');

export function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

function listening(port) {
  return new Promise((done) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); done(true); });
    socket.once('error', () => done(false));
  });
}

// Serves `site` (a folder) with `wendril serve`; resolves once the port accepts connections.
export async function startServer(site, { env = {}, args = [] } = {}) {
  const wendril = process.env.WENDRIL;
  if (!wendril) throw new Error('Set WENDRIL to the wendril program.');
  const port = await freePort();
  const child = spawn(wendril, ['serve', site, '--port', String(port), ...args], {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', NO_COLOR: '1', HOME: process.env.HOME,
      ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  child.stdout.on('data', (chunk) => { log += chunk; });
  child.stderr.on('data', (chunk) => { log += chunk; });
  const stopped = new Promise((done) => child.once('exit', done));
  for (let i = 0; i < 200; i++) {
    if (child.exitCode !== null) throw new Error(`wendril serve stopped:\n${log}`);
    if (await listening(port)) {
      return {
        port,
        url: `http://127.0.0.1:${port}`,
        log: () => log,
        async stop() {
          if (child.exitCode === null) child.kill('SIGTERM');
          await stopped;
        },
      };
    }
    await new Promise((done) => setTimeout(done, 50));
  }
  child.kill('SIGKILL');
  throw new Error(`wendril serve did not listen on ${port}:\n${log}`);
}

function findChromium() {
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(folder, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  throw new Error('Chromium is not installed: run scripts/setup --test.');
}

// Headless Chromium. Its own sandbox needs user namespaces, which a container running as root
// does not give, so it is turned off there.
export async function launchBrowser() {
  const args = ['--disable-gpu', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// A new page that counts the documents it loads (navigations of the main frame).
export async function countingPage(browser) {
  const page = await browser.newPage();
  const counts = { loads: 0 };
  page.on('load', () => { counts.loads += 1; });
  page.on('pageerror', (error) => { counts.errors = (counts.errors || []).concat(String(error)); });
  return { page, counts };
}
