// The web build in a real browser: Debian's Chromium, headless on its software GL, driven through the
// DevTools protocol (playwright-core, installed by tools/install-deps.sh --web; no browser download).
//   node tools/web/browser-test.mjs CASE PAGE_DIR [BUILD_DIR]
// CASE is one of the cases below; BUILD_DIR is the desktop build (its stand-in server; the screenshots go
// to BUILD_DIR/web-shots). Exit 0 passed, 1 failed, 77 skipped (no page, browser or driver here).
// Every console line of the page is echoed with the prefix "page| ".
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const SKIP = 77;
const [caseName, pageDir, buildDir = ''] = process.argv.slice(2);
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const shotDir = buildDir ? path.join(buildDir, 'web-shots') : os.tmpdir();
fs.mkdirSync(shotDir, { recursive: true });
const CHROMIUM = process.env.QUILLORY_CHROMIUM || '/usr/bin/chromium';
const cache = process.env.QUILLORY_WEB_CACHE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'quillory-web');

function skip(why) {
  console.log(`[browser] skipped: ${why}`);
  process.exit(SKIP);
}
if (!pageDir || !fs.existsSync(path.join(pageDir, 'quillory.html'))) skip(`no page in ${pageDir} (make web)`);
if (!fs.existsSync(CHROMIUM)) skip(`no ${CHROMIUM}`);
let chromium;
try {
  chromium = createRequire(path.join(cache, 'node') + '/')('playwright-core').chromium;
} catch (e) {
  skip('no playwright-core (tools/install-deps.sh --web)');
}

// 60 frames a second of game time from 2026-01-01 00:00 UTC, the world drawn on every 15th frame: the
// same run on a fast and on a loaded machine, as the desktop self-tests have it.
const STEPPED = 'QUILLORY_DEV_FRAMESTEP=0.016666666666666666,15&QUILLORY_DEV_UNIXSTART=1767225600';

// --- the browser ---
const profiles = new Set();
function removeProfile(dir) {
  try { fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch (e) { return; }
  profiles.delete(dir);
}
process.on('exit', () => { for (const dir of [...profiles]) removeProfile(dir); });

async function launch(extraArgs = [], view = { width: 540, height: 960, scale: 1 }) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
                // Names resolve to loopback or to nothing: the page never reaches past this machine.
                '--host-resolver-rules=MAP quillory.test 127.0.0.1, MAP localhost 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
                ...extraArgs];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const userDir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-chromium-'));
  const ctx = await chromium.launchPersistentContext(userDir, {
    executablePath: CHROMIUM, headless: true, args, viewport: { width: view.width, height: view.height },
    deviceScaleFactor: view.scale, hasTouch: true,
  });
  // The profile folder goes once the browser has shut down (a 'close' listener ran while it still wrote
  // there and left a folder in the temporary directory each run); whatever is left goes at exit.
  profiles.add(userDir);
  const close = ctx.close.bind(ctx);
  ctx.close = async (...args) => {
    try { await close(...args); } finally { removeProfile(userDir); }
  };
  return ctx;
}

// Console lines of a page, and waits for one that matches.
class Console {
  constructor(page) {
    this.lines = [];
    this.waiters = [];
    page.on('console', (m) => this.add(m.text()));
    page.on('pageerror', (e) => this.add(`[pageerror] ${e.message}`));
  }
  add(text) {
    for (const line of text.split('\n')) {
      console.log(`page| ${line}`);
      this.lines.push(line);
      this.waiters = this.waiters.filter((w) => !(w.re.test(line) && (w.ok(line), true)));
    }
  }
  // Resolves with the first line (seen so far or later) that matches re; rejects after ms.
  wait(re, ms, what = String(re)) {
    const seen = this.lines.find((l) => re.test(l));
    if (seen) return Promise.resolve(seen);
    return new Promise((ok, fail) => {
      const w = { re, ok: (l) => { clearTimeout(timer); ok(l); } };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((x) => x !== w);
        fail(new Error(`no console line ${what} within ${ms / 1000} s`));
      }, ms);
      this.waiters.push(w);
    });
  }
  since(n) { return this.lines.slice(n); }
}

// A drawn scene, not a blank or single-colour canvas: many colours and a spread of brightness.
function checkDrawn(png, where) {
  return fetchPixels(png).then(({ colours, spread }) => {
    console.log(`[browser] ${where}: ${colours} colours, brightness spread ${spread}`);
    if (colours < 64 || spread < 60) throw new Error(`${where} is not a drawn scene`);
  });
}

// Counts the canvas's colours in the page itself (a 2D canvas reads the screenshot back).
let pixelPage = null;
async function fetchPixels(png) {
  const data = png.toString('base64');
  return pixelPage.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    let lo = 255, hi = 0;
    for (let i = 0; i < px.length; i += 4 * 7) {
      seen.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
      const y = (px[i] * 3 + px[i + 1] * 6 + px[i + 2]) / 10;
      lo = Math.min(lo, y);
      hi = Math.max(hi, y);
    }
    return { colours: seen.size, spread: Math.round(hi - lo) };
  }, data);
}

async function open(ctx, url, con) {
  const page = ctx.pages()[0] || (await ctx.newPage());
  const c = con || new Console(page);
  await page.goto(url);
  return { page, con: c };
}

// --- the cases ---
const CASES = {
  // The game starts in the page and plays the tutorial's autoplay self-test to its end, on the same
  // game time as the desktop run; a screenshot of the canvas shows a drawn scene.
  async tutorial(base) {
    const ctx = await launch();
    try {
      const { page, con } = await open(ctx, `${base}/?QUILLORY_OFFLINE=1&QUILLORY_SKIP_MENU=1&${STEPPED}` +
                                            '&QUILLORY_DEV_TUTTEST=1');
      pixelPage = page;
      await con.wait(/^\[window\] open \d+x\d+ at -?\d+,-?\d+ gl=/, 30000);
      await con.wait(/^\[scene\] entered scenes\/main/, 60000);
      const done = await con.wait(/^\[tuttest\] done /, 150000);
      // The autoplay finishes the tutorial (the level switch is under way when it stops).
      if (!/^\[tuttest\] done t=\d+ switching=true level=tutorial$/.test(done)) throw new Error(`tutorial: ${done}`);
      const shot = await page.screenshot({ path: path.join(shotDir, 'web-tutorial.png') });
      await checkDrawn(shot, 'tutorial');
    } finally {
      await ctx.close();
    }
  },
};

const USER_FILES = '/libsdl/quillory/quillory/';

Object.assign(CASES, {
  // The page bridge: query switches count on "localhost" and "127.0.0.1" only.
  async bridge(base) {
    const port = new URL(base).port;
    const ctx = await launch();
    try {
      for (const [host, imported] of [['quillory.test', false], ['localhost', true], ['127.0.0.1', true]]) {
        const page = ctx.pages()[0];
        const con = new Console(page);
        await page.goto(`http://${host}:${port}/?QUILLORY_OFFLINE=1`);
        const line = await con.wait(/^\[net\] (offline mode|status AUTH)/, 60000);
        console.log(`[browser] ${host}: ${line}`);
        if ((line === '[net] offline mode') !== imported)
          throw new Error(`${host}: the query switch was ${imported ? 'not ' : ''}imported`);
        page.removeAllListeners('console');
        page.removeAllListeners('pageerror');
      }
    } finally {
      await ctx.close();
    }
  },

  // Files of the user folder live in IndexedDB: the offline save survives a reload of the page.
  async storage(base) {
    const ctx = await launch();
    try {
      const { page, con } = await open(ctx, `${base}/?QUILLORY_OFFLINE=1&QUILLORY_SKIP_MENU=1&QUILLORY_DEV_MONEY=4321`);
      await con.wait(/^\[scene\] entered scenes\/main/, 60000);
      // The offline save comes every 5 s; then the page writes it back to IndexedDB.
      await page.waitForFunction((f) => {
        try { return FS.readFile(f, { encoding: 'utf8' }).includes('4321') && Module.quillPersisted > 0; }
        catch (e) { return false; }
      }, USER_FILES + 'save_v2.cfg', { timeout: 60000, polling: 250 });
      // Let the last write-back finish before the reload.
      await page.waitForFunction(() => Module.quillPersisted > 0, null, { timeout: 10000 });
      await page.waitForTimeout(500);
      const con2 = new Console(page);
      page.removeAllListeners('console');
      await page.goto(`${base}/?QUILLORY_OFFLINE=1&QUILLORY_SKIP_MENU=1`);
      void con2;
      await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun, null, { timeout: 60000 });
      const saved = await page.evaluate((f) => {
        try { return FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return ''; }
      }, USER_FILES + 'save_v2.cfg');
      if (!saved.includes('4321')) throw new Error(`after the reload the save holds: ${saved.slice(0, 300)}`);
      console.log('[browser] the save came back from IndexedDB after the reload');
    } finally {
      await ctx.close();
    }
  },
});

// The stand-in server of the desktop build on a free loopback port, its accounts in a fresh folder.
async function standIn(extra = () => []) {
  const bin = path.join(buildDir, 'tools/devserver/quillory-devserver');
  if (!buildDir || !fs.existsSync(bin)) skip(`no stand-in server at ${bin}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillory-standin-'));
  const portFile = path.join(dir, 'port');
  const proc = spawn(bin, ['--port', '0', '--port-file', portFile, '--data', dir, ...extra(dir)],
                     { stdio: ['ignore', 'inherit', 'inherit'] });
  for (let i = 0; i < 200 && !(fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8').trim()); i++)
    await new Promise((ok) => setTimeout(ok, 50));
  const port = Number(fs.readFileSync(portFile, 'utf8').trim());
  if (!port) throw new Error('the stand-in server did not start');
  return {
    port,
    stop() {
      proc.kill('SIGTERM');
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The poses the page sends on its play connection ({"t":"u","x":..,"z":..}) and what it was sent.
function watchSocket(page) {
  const seen = { poses: [], welcomed: false };
  page.on('websocket', (ws) => {
    ws.on('framesent', (f) => {
      try {
        const m = JSON.parse(f.payload);
        if (m.t === 'u' && Number.isFinite(m.x) && Number.isFinite(m.z)) seen.poses.push({ x: m.x, z: m.z });
      } catch (e) { /* not ours */ }
    });
    ws.on('framereceived', (f) => {
      if (typeof f.payload === 'string' && f.payload.includes('"t":"w"')) seen.welcomed = true;
    });
  });
  seen.last = () => seen.poses[seen.poses.length - 1];
  return seen;
}

const gap = (a, b) => Math.hypot(a.x - b.x, a.z - b.z);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

Object.assign(CASES, {
  // Online against the stand-in from a page on another loopback port (its REST calls cross origins, its
  // websocket carries the page's Origin): the guest sign-in, a DevTools mouse click on START GAME, the
  // welcome, then the ground: a mouse drag (the mouse is the first finger, as on desktop), a held W and a
  // touch drag (the thumbstick) each walk it, as the poses sent to the server show.
  async online(base) {
    const server = await standIn();
    const ctx = await launch();
    try {
      const page = ctx.pages()[0];
      const con = new Console(page);
      const sock = watchSocket(page);
      pixelPage = page;
      const api = `http://127.0.0.1:${server.port}`;
      // A page under /play-dev signs in to the development environment (here: the stand-in, by the query).
      await page.goto(`${base}/play-dev/?QUILLORY_API=${encodeURIComponent(api)}` +
                      `&QUILLORY_WS=${encodeURIComponent(`ws://127.0.0.1:${server.port}/play`)}`);
      await con.wait(/^\[scene\] entered scenes\/menu/, 60000);
      await con.wait(/^\[net\] signed in env=dev /, 30000, 'signed in to the dev environment');
      await con.wait(/^\[net\] status IDLE/, 30000, 'signed in (status IDLE)');
      await sleep(1000);
      await page.mouse.click(270, 795);
      await con.wait(/^\[scene\] entered scenes\/main/, 60000, 'the game scene after START GAME');
      await con.wait(/^\[net\] status ONLINE/, 30000);
      if (!sock.welcomed) throw new Error('no welcome on the play connection');
      // The avatar lands at the spawn and stands.
      for (let i = 0; i < 100 && sock.poses.length < 2; i++) await sleep(100);
      await sleep(2500);
      const p0 = sock.last();
      if (!p0) throw new Error('no pose sent after the welcome');

      // Towards the camera, so that the held W after it has open ground ahead on the small island.
      await page.mouse.move(270, 470);
      await page.mouse.down();
      await page.mouse.move(270, 620, { steps: 12 });
      await sleep(800);
      await page.mouse.up();
      await sleep(800);
      const p1 = sock.last();
      console.log(`[browser] mouse drag: ${gap(p0, p1).toFixed(2)} m`);
      if (gap(p0, p1) < 1.0) throw new Error(`a mouse drag moved the avatar only ${gap(p0, p1).toFixed(2)} m`);

      await page.keyboard.down('KeyW');
      await sleep(1500);
      await page.keyboard.up('KeyW');
      await sleep(800);
      const pk = sock.last();
      console.log(`[browser] held W: ${gap(p1, pk).toFixed(2)} m`);
      if (gap(p1, pk) < 1.0) throw new Error(`a held W moved the avatar only ${gap(p1, pk).toFixed(2)} m`);

      const cdp = await ctx.newCDPSession(page);
      const touch = (type, pts) => cdp.send('Input.dispatchTouchEvent', {
        type, touchPoints: pts.map(([x, y]) => ({ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 })) });
      await touch('touchStart', [[270, 700]]);
      for (let i = 1; i <= 10; i++) {
        await touch('touchMove', [[270, 700 - 9 * i]]);
        await sleep(30);
      }
      await sleep(1000);
      await touch('touchEnd', []);
      await sleep(800);
      const p2 = sock.last();
      console.log(`[browser] touch drag: ${gap(pk, p2).toFixed(2)} m`);
      if (gap(pk, p2) < 1.0) throw new Error(`a touch drag moved the avatar only ${gap(pk, p2).toFixed(2)} m`);
      // The finger lifted: the avatar stops.
      await sleep(800);
      const p3 = sock.last();
      if (gap(p2, p3) > 0.3) throw new Error(`the avatar went on ${gap(p2, p3).toFixed(2)} m after the finger lifted`);

      const shot = await page.screenshot({ path: path.join(shotDir, 'web-online.png') });
      await checkDrawn(shot, 'online');
    } finally {
      await ctx.close();
      server.stop();
    }
  },

  // The canvas follows the page: its drawing buffer is the page's size times the device pixel ratio, and
  // a resized page (a phone turned to landscape) is drawn at its new size.
  async canvas(base) {
    const ctx = await launch([], { width: 400, height: 700, scale: 2 });
    try {
      const { page, con } = await open(ctx, `${base}/?QUILLORY_OFFLINE=1`);
      pixelPage = page;
      await con.wait(/^\[scene\] entered scenes\/menu/, 60000);
      const size = () => page.evaluate(() => {
        const c = document.getElementById('canvas');
        return `${c.width}x${c.height}`;
      });
      await page.waitForTimeout(1000);
      if ((await size()) !== '800x1400') throw new Error(`canvas ${await size()} on a 400x700 page at ratio 2`);
      await page.setViewportSize({ width: 900, height: 600 });
      await page.waitForFunction(() => document.getElementById('canvas').width === 1800, null, { timeout: 10000 })
        .catch(() => {});
      await page.waitForTimeout(1500);
      if ((await size()) !== '1800x1200') throw new Error(`canvas ${await size()} on a 900x600 page at ratio 2`);
      const shot = await page.screenshot({ path: path.join(shotDir, 'web-landscape.png') });
      await checkDrawn(shot, 'landscape');
    } finally {
      await ctx.close();
    }
  },

  // A server newer than the page closes its play connection with 4005: the page reloads once (its tab's
  // session storage remembers it), and the reloaded page, refused again, stays as it is.
  async outdated(base) {
    const server = await standIn((dir) => {
      const econ = JSON.parse(fs.readFileSync(path.join(ROOT, 'data/economy.json'), 'utf8'));
      econ.proto = (econ.proto || 1) + 1;
      const file = path.join(dir, 'economy.json');
      fs.writeFileSync(file, JSON.stringify(econ));
      return ['--economy', file];
    });
    const ctx = await launch();
    try {
      const page = ctx.pages()[0];
      const con = new Console(page);
      let loads = 0;
      page.on('load', () => ++loads);
      const api = `http://127.0.0.1:${server.port}`;
      await page.goto(`${base}/play-dev/?QUILLORY_SKIP_MENU=1&QUILLORY_API=${encodeURIComponent(api)}` +
                      `&QUILLORY_WS=${encodeURIComponent(`ws://127.0.0.1:${server.port}/play`)}`);
      await con.wait(/^\[net\] status OUTDATED/, 60000);
      // The reload, then the second refusal.
      for (let i = 0; i < 300 && loads < 2; i++) await sleep(100);
      const outdated = () => con.lines.filter((l) => /^\[net\] status OUTDATED/.test(l)).length;
      for (let i = 0; i < 300 && outdated() < 2; i++) await sleep(100);
      await sleep(3000);
      const item = await page.evaluate(() => sessionStorage.getItem('qr_reloaded'));
      console.log(`[browser] page loads ${loads}, OUTDATED ${outdated()} times, qr_reloaded=${item}`);
      if (loads !== 2 || outdated() !== 2 || item !== '1')
        throw new Error(`expected one reload: ${loads} loads, ${outdated()} outdated closes, item ${item}`);
    } finally {
      await ctx.close();
      server.stop();
    }
  },

  // Every client builds the same world: the meadow built in the browser has the desktop's digest (the
  // number the desktop's MeadowWorld test holds the build to).
  async digest(base) {
    const src = fs.readFileSync(path.join(ROOT, 'tests/worlds/MeadowWorldTest.cpp'), 'utf8');
    const m = /MEADOW_DIGEST = 0x([0-9a-f]{16})ull/.exec(src);
    if (!m) throw new Error('no MEADOW_DIGEST in tests/worlds/MeadowWorldTest.cpp');
    const ctx = await launch();
    try {
      const { page, con } = await open(ctx, `${base}/?QUILLORY_OFFLINE=1`);
      await con.wait(/^\[scene\] entered scenes\/menu/, 60000);
      const got = await page.evaluate(() => Module.ccall('quill_meadow_digest', 'string', [], []));
      console.log(`[browser] meadow digest ${got} (desktop ${m[1]})`);
      if (got !== m[1]) throw new Error(`the browser built another meadow: ${got}, desktop ${m[1]}`);
    } finally {
      await ctx.close();
    }
  },
});

const server = await serve(pageDir);
const base = `http://127.0.0.1:${server.address().port}`;
let code = 0;
try {
  if (!CASES[caseName]) throw new Error(`no case ${caseName} (${Object.keys(CASES).join(', ')})`);
  await CASES[caseName](base);
  console.log(`[browser] ${caseName}: passed`);
} catch (e) {
  console.log(`[browser] ${caseName}: FAILED: ${e.message}`);
  code = 1;
}
server.close();
process.exit(code);
