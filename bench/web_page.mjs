// The web build's page: the sizes a first load transfers (each file raw and gzipped; target: at most 4 MB
// gzipped in all) and, in headless Chromium on its software GL, the time to the first frame and the frame
// time standing at the spawn. `make bench-web` (after `make web`); exit 1 when a target is missed.
//   node bench/web_page.mjs [PAGE_DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { serve } = await import(path.join(ROOT, 'tools/web/serve.mjs'));
const pageDir = process.argv[2] || path.join(ROOT, 'build-web/src');
const LIMIT = 4e6;  // bytes, gzipped, for html + js + wasm + data
let misses = 0;

function judge(what, figure, target, unit, detail = '') {
  const ok = figure <= target;
  console.log(`[bench] ${what}: target <= ${target} ${unit}, figure ${figure.toFixed(3)} ${unit}` +
              `${detail ? ` (${detail})` : ''}: ${ok ? 'PASS' : 'MISS'}`);
  if (!ok) ++misses;
}

if (!fs.existsSync(path.join(pageDir, 'quillory.html'))) {
  console.log(`[bench] no page in ${pageDir} (make web)`);
  process.exit(1);
}
let total = 0, totalGz = 0;
for (const ext of ['html', 'js', 'wasm', 'data']) {
  const bytes = fs.readFileSync(path.join(pageDir, `quillory.${ext}`));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGz += gz;
  console.log(`[bench] quillory.${ext}: ${(bytes.length / 1e6).toFixed(3)} MB, gzipped ${(gz / 1e6).toFixed(3)} MB`);
}
judge('first load transferred (gzipped)', totalGz / 1e6, LIMIT / 1e6, 'MB', `${(total / 1e6).toFixed(3)} MB raw`);

const cache = process.env.QUILLORY_WEB_CACHE ||
  path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'quillory-web');
const { chromium } = createRequire(path.join(cache, 'node') + '/')('playwright-core');
const server = await serve(pageDir);
const args = ['--headless', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath: process.env.QUILLORY_CHROMIUM || '/usr/bin/chromium', args });
try {
  const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
  // The page's frames are its animation-frame callbacks once the game runs: each one's end is noted.
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__frameEnds = [];
    window.requestAnimationFrame = (cb) => raf((t) => {
      cb(t);
      if (window.Module && window.Module.calledRun) window.__frameEnds.push(performance.now());
    });
  });
  const entered = new Promise((ok) => page.on('console', (m) => {
    if (m.text().startsWith('[scene] entered scenes/main')) ok();
  }));
  await page.goto(`http://127.0.0.1:${server.address().port}/?QUILLORY_OFFLINE=1&QUILLORY_SKIP_MENU=1`);
  await entered;
  await page.waitForFunction(() => window.__frameEnds.length > 0, null, { timeout: 60000 });
  const first = await page.evaluate(() => window.__frameEnds[0]);
  console.log(`[bench] web first frame: ${first.toFixed(0)} ms from the page's navigation (load, compile, start)`);
  // Standing at the spawn: the frames of 5 s after 3 s of settling.
  await page.waitForTimeout(3000);
  const from = await page.evaluate(() => window.__frameEnds.length);
  await page.waitForTimeout(5000);
  const ends = await page.evaluate((n) => window.__frameEnds.slice(n), from);
  const mean = (ends[ends.length - 1] - ends[0]) / Math.max(1, ends.length - 1);
  console.log(`[bench] web frame at the spawn: ${mean.toFixed(1)} ms (${(1000 / mean).toFixed(1)} fps, ` +
              `${ends.length} frames, headless Chromium software GL, 540x960)`);
} finally {
  await browser.close();
  server.close();
}
process.exit(misses ? 1 : 0);
