// Starts the demo RUNS times (10 by default) as a viewer would, each in a
// browser of its own, so that a page that hangs cannot spoil the next run:
// the page opened, a click on its start screen, then six seconds watched.
// A run passes when the music position the demo draws from
// (sandDemoMusicMs()) has moved on 4 s or more within 6 s of the click, and
// every call on the page (its functions, and the click) answered within 2 s;
// opening and loading the page have a minute. The
// browser's sound goes to whatever PulseAudio server PULSE_SERVER names:
// tests/web/with_sound_server.sh gives it a null sink.
// Prints a line per run and a closing "N passed, M failed"; exit status 1
// when any run failed.
// Usage: node run_check.mjs BROWSER SITE_DIR [RUNS]
//   BROWSER: chromium or firefox (tests/web/browsers.mjs)
import {launch, versionOf} from './browsers.mjs';
import {serveSite} from './site_server.mjs';

const [browserName, siteDir, runsArg] = process.argv.slice(2);
const runs = Number(runsArg || 10);
const kCallLimitMs = 2000;
const kWatchMs = 6000;
const kAdvanceMs = 4000;
const kLoadLimitMs = 60000;  // to the start screen, fetches and compiling included
const kBrowserLimitMs = 30000;  // for the browser to open or size a page, or load its document
const kSampleEveryMs = 250;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Unanswered extends Error {}

// Times one call on the page, failing it once it has taken `limitMs`; only
// calls on the page count towards the slowest.
async function call(run, what, action, limitMs = kCallLimitMs) {
  const started = performance.now();
  let timer;
  const limit = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Unanswered(`${what} did not answer within ${limitMs / 1000} s`)), limitMs);
  });
  try {
    return await Promise.race([action(), limit]);
  } finally {
    clearTimeout(timer);
    if (limitMs === kCallLimitMs) run.slowestCallMs = Math.max(run.slowestCallMs, performance.now() - started);
  }
}

async function runOnce(origin) {
  const run = {slowestCallMs: 0, advanceMs: 0, movedAfterMs: NaN, problems: []};
  const browser = await launch(browserName);
  try {
    run.version = await versionOf(browser, browserName);
    const page = await call(run, 'opening a page', () => browser.newPage(), kBrowserLimitMs);
    page.on('pageerror', (error) => run.problems.push(error.message));
    await call(run, 'sizing the page', () => page.setViewport({width: 1024, height: 768}), kBrowserLimitMs);
    await call(run, 'loading the page', () => page.goto(origin, {waitUntil: 'domcontentloaded'}), kBrowserLimitMs);
    const state = () => call(run, 'sandDemoState()', () => page.evaluate(() => window.sandDemoState && sandDemoState()));
    const loadedBy = performance.now() + kLoadLimitMs;
    let now = await state();
    while (now !== 'ready') {
      if (now === 'failed' || performance.now() > loadedBy) {
        throw new Error(`the page reached no start screen: ${now}` + (now === 'failed'
          ? `: ${await call(run, 'reading the message', () => page.$eval('#message', (e) => e.innerText))}` : ''));
      }
      await pause(kSampleEveryMs);
      now = await state();
    }
    await call(run, 'the click on the start screen', () => page.click('#start'));
    const clickedMs = performance.now();
    while (performance.now() - clickedMs < kWatchMs) {
      const at = await call(run, 'sandDemoMusicMs()', () => page.evaluate(() => [sandDemoState(), sandDemoMusicMs()]));
      const sinceClickMs = performance.now() - clickedMs;
      if (sinceClickMs <= kWatchMs) run.advanceMs = Math.max(run.advanceMs, at[1]);
      if (at[1] > 0 && Number.isNaN(run.movedAfterMs)) run.movedAfterMs = sinceClickMs;
      if (at[0] !== 'running') throw new Error(`the demo left its running state: ${at[0]}`);
      await pause(kSampleEveryMs);
    }
    run.context = await call(run, 'sandAudioState()', () => page.evaluate(() => sandAudioState()));
  } catch (error) {
    run.error = error.message.split('\n')[0];
  } finally {
    // A browser whose page hangs may not close when asked.
    const closed = await Promise.race([browser.close().then(() => true, () => false), pause(10000)]);
    if (!closed) browser.process()?.kill('SIGKILL');
  }
  run.passed = !run.error && run.advanceMs >= kAdvanceMs && run.problems.length === 0;
  return run;
}

const site = await serveSite(siteDir);
let passed = 0;
let version = '';
for (let k = 1; k <= runs; ++k) {
  const run = await runOnce(site.origin);
  version ||= run.version;
  passed += run.passed;
  const what = run.error ? `failed: ${run.error}` :
    `${(run.advanceMs / 1000).toFixed(2)} s of music drawn within ${kWatchMs / 1000} s of the click, ` +
    `the first of it ${(run.movedAfterMs / 1000).toFixed(2)} s after the click`;
  console.log(`${run.version || browserName} run ${k}: ${run.passed ? 'ok' : 'FAILED'}: ${what}; ` +
    `slowest page call ${Math.round(run.slowestCallMs)} ms; sound context ${run.context || 'unknown'}` +
    (run.problems.length ? `; page errors: ${run.problems.join(' | ')}` : ''));
}
site.close();
console.log(`${version || browserName}: ${passed} of ${runs} starts ran (the position on ${kAdvanceMs / 1000} s ` +
  `within ${kWatchMs / 1000} s, every page call answered within ${kCallLimitMs / 1000} s)`);
console.log(`${passed} passed, ${runs - passed} failed`);
process.exit(passed === runs ? 0 : 1);
