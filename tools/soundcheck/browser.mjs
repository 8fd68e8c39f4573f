// The browser build's part in scripts/sound-check.sh: opens the page in
// Debian's Chromium with a window on the X display that DISPLAY names (not
// headless: the check films that screen, and headless Chromium mutes its
// sound), clicks the start screen as a viewer would, and keeps it running
// until told to stop with SIGTERM. The sound goes wherever PulseAudio's own
// settings send it (PULSE_SERVER). The page's messages, where the demo's
// lines on standard error end up, are written to LOG.
// Prints "started" once the demo runs, and Chromium's process id before that
// ("chromium PID"), so the caller can stop it should this script die.
// Usage: node browser.mjs URL LOG
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';

const [url, logPath] = process.argv.slice(2);
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
// The tests' npm packages (scripts/web.sh installs them) hold puppeteer-core.
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const log = fs.createWriteStream(logPath);
let browser;
let stopping = false;

async function stop(status) {
  if (stopping) return;
  stopping = true;
  await browser?.close().catch(() => {});
  log.end(() => process.exit(status));
}
process.on('SIGTERM', () => stop(0));
process.on('SIGINT', () => stop(130));

try {
  browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: false,
    defaultViewport: null,
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
    // No "controlled by automated test software" bar over the page.
    ignoreDefaultArgs: ['--enable-automation'],
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
      '--disable-background-networking', '--disable-component-update', '--no-first-run',
      '--no-default-browser-check', '--window-position=0,0', '--window-size=1024,768',
      '--password-store=basic', '--disable-features=Translate,MediaRouter'],
  });
  console.log(`chromium ${browser.process().pid}`);
  const [page] = await browser.pages();
  page.on('console', (message) => log.write(`${message.type()}: ${message.text()}\n`));
  page.on('pageerror', (error) => log.write(`pageerror: ${error.message}\n`));
  await page.goto(url);
  await page.waitForFunction(() => window.sandDemoState && sandDemoState() === 'ready', {timeout: 60000});
  await page.click('#start');
  await page.waitForFunction(() => sandDemoState() === 'running', {timeout: 30000});
  console.log('started');
} catch (error) {
  console.error(`browser.mjs: ${error.message.split('\n')[0]}`);
  await stop(1);
}
