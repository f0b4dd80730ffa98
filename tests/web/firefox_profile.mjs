// Makes the Firefox profile that every Firefox of a test run starts from a
// copy of (browser.mjs, firefoxProfile): Firefox started in it once, on a page
// of no site, and closed, with the preferences of that start taken out again.
//
// usage: node firefox_profile.mjs PROFILE FIREFOX
import { renameSync, rmSync } from 'node:fs';
import puppeteer from 'puppeteer-core';
import { FIREFOX_LANGUAGES } from './browser.mjs';

const [profile, executable] = process.argv.slice(2);
const making = `${profile}.new`;
rmSync(making, { recursive: true, force: true });
const browser = await puppeteer.launch({ browser: 'firefox', executablePath: executable, headless: true,
  userDataDir: making, extraPrefsFirefox: FIREFOX_LANGUAGES });
try {
  const page = await browser.newPage();
  await page.goto('data:text/html,<!doctype html><p>Rozbitek');
} finally {
  await browser.close();
}
// Each start sets its own preferences; the lock is of a Firefox that has ended.
for (const name of ['prefs.js', 'user.js', 'lock', '.parentlock']) rmSync(`${making}/${name}`, { force: true });
rmSync(profile, { recursive: true, force: true });
renameSync(making, profile);
