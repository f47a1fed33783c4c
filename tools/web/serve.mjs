// A static server for the web build's page on loopback only. Any path prefix ("/", "/play-dev/...") serves
// the page's files by their names, as the page's host would.
//   node tools/web/serve.mjs PAGE_DIR [PORT]     (PORT 0 or none: a free one; the address is printed)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

export function serve(dir, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://page');
    // Only the page's own files, by base name: nothing else in or outside the folder is reachable.
    let name = path.basename(url.pathname) || 'quillory.html';
    if (!TYPES[path.extname(name)]) name = 'quillory.html';
    const file = path.join(dir, name);
    if (!fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(name)], 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port = '0'] = process.argv.slice(2);
  if (!dir || !fs.existsSync(path.join(dir, 'quillory.html'))) {
    console.error(`no page in ${dir} (make web)`);
    process.exit(1);
  }
  const server = await serve(dir, Number(port));
  console.log(`http://127.0.0.1:${server.address().port}`);
}
