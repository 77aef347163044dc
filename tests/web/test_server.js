// A small HTTP server for the browser tests of the platform layer: serves a folder with the
// headers a threaded page needs, and files whose transfer breaks off, stalls or changes on
// demand, logging the request headers that matter. Two of them on two ports stand for the
// page's service (with its pack proxy at /0/fetch) and a server elsewhere.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');

// The byte at offset i of the test file with this seed.
function byteAt(i, seed) {
  return (i * 7 + seed * 13 + (i >> 8)) & 255;
}

function fileBytes(size, seed, from = 0) {
  const b = Buffer.alloc(Math.max(0, size - from));
  for (let i = 0; i < b.length; ++i) b[i] = byteAt(from + i, seed);
  return b;
}

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

function start(options) {
  const log = [];
  const breaks = new Map();  // a path's breaks still to come
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    log.push({path: url.pathname, query: url.search, range: req.headers['range'] || '',
      ifRange: req.headers['if-range'] || '', method: req.method});
    res.setHeader('Cross-Origin-Opener-Policy', 'same-origin');
    res.setHeader('Cross-Origin-Embedder-Policy', 'require-corp');
    res.setHeader('Cross-Origin-Resource-Policy', 'same-origin');
    const q = Object.fromEntries(url.searchParams);
    if (url.pathname === '/0/fetch' && options.proxyTo !== undefined) return proxy(q.url, req, res);
    if (url.pathname === '/file' || url.pathname === '/file.zip') return file(q, req, res, breaks);
    if (url.pathname === '/text') {
      const size = Number(q.size || 10);
      res.writeHead(Number(q.status || 200), {'Content-Type': 'text/plain'});
      if (q.chunked) return res.end('x'.repeat(size));  // no Content-Length announced
      return res.end('t'.repeat(size));
    }
    if (url.pathname === '/form' && req.method === 'POST') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => res.end('got ' + req.headers['content-type'] + ' ' + body));
      return;
    }
    if (url.pathname === '/silent') return;  // never answers
    if (!options.root) return res.writeHead(404).end();
    const target = path.join(options.root, path.normalize(url.pathname).replace(/^\/+/, ''));
    if (!target.startsWith(options.root)) return res.writeHead(403).end();
    fs.readFile(target, (err, data) => {
      if (err) return res.writeHead(404).end();
      res.writeHead(200, {'Content-Type': types[path.extname(target)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  // Serves /file?size=N&seed=S: ranges, validators, and `break=K` cuts the first answers off
  // after K bytes (`breaks` times, default once); `stall=K` stops sending after K bytes;
  // `changeAfter=1` gives the file a new validator and content after its first answer.
  function file(q, req, res, breaks) {
    const key = req.url.replace(/[?&]_=[^&]*/, '');
    const size = Number(q.size);
    const served = breaks.get(key + '#served') || 0;
    breaks.set(key + '#served', served + 1);
    const seed = q.changeAfter && served > 0 ? Number(q.seed || 1) + 1 : Number(q.seed || 1);
    const etag = '"v' + seed + '"';
    let from = 0;
    const range = /^bytes=(\d+)-$/.exec(req.headers['range'] || '');
    const validatorOk = !req.headers['if-range'] || req.headers['if-range'] === etag;
    const headers = {'Content-Type': 'application/zip', 'ETag': etag, 'Accept-Ranges': 'bytes'};
    if (range && validatorOk && Number(range[1]) < size) {
      from = Number(range[1]);
      headers['Content-Range'] = `bytes ${from}-${size - 1}/${size}`;
      headers['Content-Length'] = size - from;
      res.writeHead(206, headers);
    } else {
      headers['Content-Length'] = size;
      res.writeHead(200, headers);
    }
    const body = fileBytes(size, seed, from);
    const left = breaks.has(key) ? breaks.get(key) : Number(q.breaks || 1);
    if (q.break && left > 0) {
      breaks.set(key, left - 1);
      return res.write(body.subarray(0, Number(q.break)), () => setTimeout(() => res.destroy(), 50));
    }
    if (q.stall) return res.write(body.subarray(0, Number(q.stall)));
    res.end(body);
  }
  function proxy(link, req, res) {
    const headers = {};
    for (const h of ['range', 'if-range']) if (req.headers[h]) headers[h] = req.headers[h];
    const out = http.get(link, {headers}, (answer) => {
      const keep = {};
      for (const h of ['content-length', 'content-range', 'etag', 'last-modified', 'content-type'])
        if (answer.headers[h]) keep[h] = answer.headers[h];
      res.writeHead(answer.statusCode, keep);
      answer.pipe(res);
      answer.on('error', () => res.destroy());
    });
    out.on('error', () => res.writeHead(502).end());
  }
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      server, log, port: server.address().port,
      origin: 'http://127.0.0.1:' + server.address().port,
      close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
    }));
  });
}

module.exports = {start, fileBytes};
