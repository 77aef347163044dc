// Starts the real terravo-service for the browser tests, on a free port of 127.0.0.1, and stops
// it. Its request log is kept for the tests to read.
'use strict';
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const binary = process.env.TERRAVO_SERVICE_BIN ||
    path.join(root, 'build/tools/terravo-service/terravo-service');

// options: app (folder served at /app/), packs ({name: Buffer|path}), config (object), args,
// port (0: a free one).
async function startService(options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-service-'));
  fs.mkdirSync(path.join(dir, 'packs'));
  for (const [name, content] of Object.entries(options.packs || {})) {
    const target = path.join(dir, 'packs', name);
    if (Buffer.isBuffer(content)) fs.writeFileSync(target, content);
    else fs.copyFileSync(content, target);
  }
  const config = path.join(dir, 'config.json');
  fs.writeFileSync(config, JSON.stringify(options.config || {}));
  const log = path.join(dir, 'requests.log');
  const args = ['--root', dir, '--port', String(options.port || 0), '--config', config,
    '--log', log, ...(options.args || [])];
  if (options.app) args.push('--app', options.app);
  if (options.publicUrl) args.push('--public-url', options.publicUrl);
  const child = spawn(binary, args, {stdio: ['ignore', 'pipe', 'inherit']});
  const origin = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/[^\s]+)/.exec(out);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error('terravo-service ended with ' + code)));
  });
  return {
    origin, dir, child,
    requests: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : ''),
    stop: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    }),
    remove: () => fs.rmSync(dir, {recursive: true, force: true}),
  };
}

module.exports = {startService, binary};
