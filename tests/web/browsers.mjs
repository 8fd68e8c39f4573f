// The browsers the page is tested in, each Debian's own, driven headless by
// puppeteer-core: Chromium through its DevTools protocol and Firefox ESR
// through WebDriver BiDi. Each draws its WebGL on the processor: Chromium
// through SwiftShader, Firefox through Mesa's llvmpipe, which it uses only
// when told to (headless, it offers no WebGL by default).
import puppeteer from 'puppeteer-core';

export const kBrowsers = {
  chromium: {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--no-first-run', '--disable-gpu-vsync'],
  },
  firefox: {
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    webGlPrefs: {'webgl.force-enabled': true},
    webGlEnv: {MOZ_WEBGL_FORCE_EGL: '1'},
  },
};

export function browserNamed(name) {
  const known = kBrowsers[name];
  if (!known) throw new Error(`no browser '${name}' (${Object.keys(kBrowsers).join(', ')})`);
  return known;
}

// Launches `name` headless. `webGl: false` launches it as a browser that
// gives pages no WebGL: Firefox as it comes, Chromium told to turn it off.
export async function launch(name, {webGl = true, args = [], ...options} = {}) {
  const known = browserNamed(name);
  const own = [...(known.args || []), ...(webGl || name !== 'chromium' ? [] : ['--disable-webgl'])];
  return puppeteer.launch({
    browser: known.browser,
    executablePath: known.executablePath,
    headless: true,
    args: [...own, ...args],
    extraPrefsFirefox: webGl ? known.webGlPrefs : {},
    env: {...process.env, ...(webGl ? known.webGlEnv : {})},
    ...options,
  });
}

// "Chromium 156.0.8078.149", "Firefox 153.9.0": the browser's own version.
export async function versionOf(browser, name) {
  const version = (await browser.version()).replace(/^[^/]*\//, '');
  return `${name[0].toUpperCase()}${name.slice(1)} ${version}`;
}
