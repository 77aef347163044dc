// Starts Debian's chromium headless for the browser tests, through puppeteer-core (which never
// downloads a browser of its own), with a fresh profile that lives as long as the browser.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const executable = process.env.TERRAVO_CHROMIUM || '/usr/bin/chromium';

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'terravo-chromium-'));
  const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu',
    '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  // Chromium's sandbox cannot start for root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: executable, headless: true, userDataDir: profile, args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// A touch phone of this size in CSS pixels (a 412 x 915 phone at 2.625 device pixels per CSS
// pixel is a 1080 x 2400 screen).
function phone(width, height, ratio = 1) {
  return {width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true};
}

const androidAgent = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like ' +
  'Gecko) Chrome/156.0.0.0 Mobile Safari/537.36';

module.exports = {launch, phone, androidAgent};
