// What the page's tests run inside the page: the listener that goes in before
// the page's own scripts (what a screen reader would hear, the replies sent,
// the policy's refusals, the first frame), and what a test reads of the page
// as a person sees it (where the answer stands, what overlaps, the texts'
// sizes and contrasts, the state of the game). Each is handed to
// page.evaluate or page.evaluateOnNewDocument, so each stands alone.
// Runs in the page before its own scripts: notes what goes into a live region
// as a screen reader reads it (hidden parts left out), when each reply was
// sent, every breach of the page's security policy, and every layout shift.
export function listen(factor) {
  // The bytes the game writes, kept for the test.
  window.rozbitekTest = { collectOutput: true };
  // A new game opens the newest release however busy the machine is: a worker
  // woken from idle on a loaded machine may take more than the page's second
  // to say which release it serves.
  window.rozbitekTest.releaseWaits = 10 * factor;
  // How many times a page was loaded in this tab, its own loads again included.
  try {
    window.loadsInTab = Number(sessionStorage.getItem('test-loads-in-tab') || 0) + 1;
    sessionStorage.setItem('test-loads-in-tab', String(window.loadsInTab));
  } catch (refused) {
    window.loadsInTab = null;
  }
  window.heard = [];
  window.repliesSent = [];
  window.violations = [];
  window.layoutShift = 0;
  const spoken = (node) => {
    if (node.nodeType === Node.TEXT_NODE) return node.data;
    if (node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true') return '';
    return [...node.childNodes].map(spoken).join('');
  };
  const LIVE = '[aria-live]:not([aria-live="off"]), [role="log"], [role="status"], [role="alert"]';
  const regionOf = (node) => {
    const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    return element && element.closest(LIVE);
  };
  // The game's opening, in the page as it comes (data-opening), is its
  // content, read once as the page is read if it is in sight and not hidden
  // from screen readers; a live region is heard only as it changes.
  const pageOwn = (node) => {
    const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    return element && element.closest('[data-opening]');
  };
  new MutationObserver((records) => {
    for (const record of records) {
      const region = regionOf(record.target);
      const hidden = record.target.nodeType === Node.ELEMENT_NODE && record.target.closest('[aria-hidden="true"]');
      if (!region || hidden || region.getAttribute('aria-live') === 'off' || pageOwn(record.target)) continue;
      const text = record.type === 'characterData' ? record.target.data
        : [...record.addedNodes].filter((node) => !pageOwn(node)).map(spoken).join('');
      if (text) window.heard.push({ region: region.id, text, at: performance.now() });
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', () => {
    const opening = document.querySelector('#log [data-opening]');
    window.openingInSight = Boolean(opening) && getComputedStyle(opening).visibility !== 'hidden';
    if (window.openingInSight && spoken(opening)) {
      window.heard.push({ region: 'log', text: spoken(opening), at: performance.now() });
    }
  });
  const sent = () => window.repliesSent.push(performance.now());
  // Enter on the keyboard; the Enter key of the page lifted, or clicked with no
  // pointer at all (as a screen reader clicks).
  addEventListener('keydown', (event) => { if (event.key === 'Enter') sent(); }, true);
  addEventListener('pointerup', (event) => { if (event.target.closest('[data-key="enter"]')) sent(); }, true);
  addEventListener('click', (event) => {
    if (event.detail === 0 && event.target.closest('[data-key="enter"]')) sent();
  }, true);
  addEventListener('securitypolicyviolation', (event) => {
    window.violations.push(`${event.violatedDirective}: ${event.blockedURI || event.sample}`);
  });
  // What the page looks like in its first frame, before it is ever painted.
  requestAnimationFrame(() => {
    const root = document.documentElement;
    window.firstFrame = { theme: root.dataset.theme, size: root.dataset.size,
      background: getComputedStyle(document.body || root).backgroundColor,
      rootFontSize: parseFloat(getComputedStyle(root).fontSize) };
  });
  if (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes.includes('layout-shift')) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (entry.hadRecentInput) continue;
        window.layoutShift += entry.value;
        window.shifted = (window.shifted || []).concat(entry.sources.map((source) => source.node
          && `${source.node.id || source.node.nodeName} ${JSON.stringify(source.previousRect)} -> ${JSON.stringify(source.currentRect)}`));
      }
    }).observe({ type: 'layout-shift', buffered: true });
  }
}


// What a game that ended wrote, to its output and its errors, and its status.
export function gameEnd() {
  return { output: window.rozbitek.output('written'), errors: window.rozbitek.output('errors'),
    status: window.rozbitek.status };
}

export function gameState() {
  const reply = document.getElementById('reply');
  const screen = document.getElementById('screen');
  const visible = (element) => element && element.checkVisibility();
  const within = (inner, outer) => inner.top >= outer.top - 1 && inner.bottom <= outer.bottom + 1;
  return {
    output: window.rozbitek.output('written'),
    errors: window.rozbitek.output('errors'),
    status: window.rozbitek.status,
    opening: window.rozbitek.opening,
    ahead: window.rozbitek.ahead,
    screen: window.rozbitek.screen(),
    heard: window.heard,
    repliesSent: window.repliesSent,
    violations: window.violations,
    layoutShift: window.layoutShift,
    shifted: window.shifted || [],
    statusLine: document.getElementById('status').textContent,
    loadsInTab: window.loadsInTab,
    title: document.title,
    help: [...document.querySelectorAll('details p')].filter((p) => getComputedStyle(p).display !== 'none')
      .map((p) => p.textContent).join('\n'),
    input: { label: reply.labels[0].textContent, placeholder: reply.placeholder,
      inputmode: reply.getAttribute('inputmode') },
    controls: [...document.querySelectorAll('button, summary, select, input')].filter(visible).map((control) => {
      const box = control.getBoundingClientRect();
      return { label: control.id || control.textContent.trim(), width: box.width, height: box.height };
    }),
    // The reply's focus ring, drawn whole inside the scrolling text that holds it.
    focusRingWhole: (() => {
      if (document.activeElement !== reply) return null;
      const style = getComputedStyle(reply);
      const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      const box = reply.getBoundingClientRect();
      const room = screen.getBoundingClientRect();
      return reach > 0 && box.left - reach >= room.left - 0.5 && box.right + reach <= room.left + screen.clientWidth + 0.5
        && box.top - reach >= room.top - 0.5 && box.bottom + reach <= room.top + screen.clientHeight + 0.5;
    })(),
    // The reply, and the prompt beside it, in view at the foot of the game's text.
    replyInView: within(reply.getBoundingClientRect(), screen.getBoundingClientRect())
      && within(reply.getBoundingClientRect(), document.documentElement.getBoundingClientRect()),
    screenScrollsSideways: screen.scrollWidth > screen.clientWidth,
    shownCharacters: document.getElementById('log').textContent.length,
    elements: document.getElementsByTagName('*').length,
    pageWidth: document.documentElement.scrollWidth,
    windowWidth: window.innerWidth,
    coarsePointer: matchMedia('(pointer: coarse)').matches,
    focused: document.activeElement.id || document.activeElement.tagName,
    // The page's language, its pages in every language, and its links to the others.
    language: { lang: document.documentElement.lang,
      alternates: [...document.querySelectorAll('link[rel="alternate"]')].map((link) => [link.hreflang, link.href]),
      choices: [...document.querySelectorAll('footer a')].map((link) => ({ href: link.href,
        hreflang: link.hreflang, lang: link.lang, text: link.textContent })) },
    // Every text the page itself shows or names a control with, outside the game.
    pageTexts: [...document.querySelectorAll('body *')]
      .filter((element) => !element.closest('#log, #prompt, script, style'))
      .flatMap((element) => [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE)
        .map((node) => node.data.trim())
        .concat(['aria-label', 'placeholder', 'title', 'alt'].map((name) => element.getAttribute(name) || '')))
      .filter((text) => text),
  };
}

// Where the newest answer stands: its first line, within the game's text and
// within the part of the page in view; whether it fits with what follows it;
// and whether the text then keeps its newest line at the bottom.
export function answerView() {
  const screen = document.getElementById('screen');
  const newest = document.getElementById('log').lastElementChild;
  const walker = document.createTreeWalker(newest, NodeFilter.SHOW_TEXT);
  let first = walker.nextNode();
  while (first && first.data === '') first = walker.nextNode();
  const range = document.createRange();
  range.setStart(first, 0);
  range.setEnd(first, 1);
  const line = range.getBoundingClientRect();
  const room = screen.getBoundingClientRect();
  const roomBottom = room.top + screen.clientHeight;
  const view = window.visualViewport || { offsetTop: 0, height: window.innerHeight };
  const lineHeight = parseFloat(getComputedStyle(newest).lineHeight);
  const rest = screen.scrollHeight - newest.offsetTop;
  return {
    size: `${window.innerWidth}x${window.innerHeight}`,
    firstLineInText: line.top >= room.top - 1 && line.bottom <= roomBottom + 1,
    firstLineInView: line.top >= view.offsetTop - 1 && line.bottom <= view.offsetTop + view.height + 1,
    // At the top of the part of the text in view, where the page scrolls as a whole.
    firstLineAtTop: Math.abs(line.top - Math.max(room.top, view.offsetTop)) <= lineHeight,
    fits: rest <= Math.min(roomBottom, view.offsetTop + view.height) - Math.max(room.top, view.offsetTop) + 1,
    atEnd: screen.scrollTop + screen.clientHeight >= screen.scrollHeight - 1,
    linesShown: Math.round(Math.min(roomBottom - line.top, view.offsetTop + view.height - line.top) / lineHeight),
    sideways: screen.scrollWidth > screen.clientWidth || document.documentElement.scrollWidth > window.innerWidth,
    replyInView: (() => {
      const box = document.getElementById('reply').getBoundingClientRect();
      return box.top >= room.top - 1 && box.bottom <= roomBottom + 1 && box.top >= view.offsetTop - 1
        && box.bottom <= view.offsetTop + view.height + 1;
    })(),
  };
}

// Every two parts of the page that are drawn over each other: the controls,
// the game's text and each block of the page's own text, where its text is.
export function overlaps() {
  const parts = [...document.querySelectorAll('h1, button, summary, select, #screen, #status, footer')]
    .filter((part) => part.checkVisibility());
  const boxOf = (part) => {
    if (!['H1', 'P', 'FOOTER'].includes(part.tagName)) return part.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(part);
    return range.getBoundingClientRect();
  };
  const found = [];
  parts.forEach((one, at) => {
    const a = boxOf(one);
    for (const other of parts.slice(at + 1)) {
      const b = boxOf(other);
      const width = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const height = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (width > 1 && height > 1 && a.width > 0 && b.width > 0) found.push(`${one.id || one.tagName} over ${other.id || other.tagName}`);
    }
  });
  return found;
}

// The size in px of each of the page's texts, by what it is.
export function textSizes() {
  const size = (selector) => parseFloat(getComputedStyle(document.querySelector(selector)).fontSize);
  return { page: size('html'), game: size('#log p'), prompt: size('#prompt'), reply: size('#reply'), heading: size('h1'),
    help: size('#help p'), keys: size('#keys button'), controls: size('#new-game'), status: size('#status'),
    footer: size('footer') };
}

// The contrast of every text against what it stands on, of every control's
// edge against what is around it, of the reply's placeholder, and of the
// focus ring, as WCAG computes them from the colours the browser gives.
export function contrast() {
  const rgb = (color) => {
    const parts = color.match(/[\d.]+/g).map(Number);
    return parts.length === 4 && parts[3] === 0 ? null : parts.slice(0, 3);
  };
  const luminance = (color) => {
    const [r, g, b] = color.map((part) => {
      const value = part / 255;
      return value <= 0.04045 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (one, other) => {
    const [light, dark] = [luminance(one), luminance(other)].sort((a, b) => b - a);
    return Math.round((light + 0.05) / (dark + 0.05) * 100) / 100;
  };
  const background = (element) => {
    for (let at = element; at; at = at.parentElement) {
      const color = rgb(getComputedStyle(at).backgroundColor);
      if (color) return color;
    }
    return [255, 255, 255];
  };
  const visible = (element) => element.checkVisibility() && !element.closest('.unseen');
  const name = (element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}`
    + ` "${element.textContent.trim().slice(0, 24)}"`;
  const texts = [...document.querySelectorAll('body *')].filter((element) => visible(element)
    && [...element.childNodes].some((node) => node.nodeType === Node.TEXT_NODE && node.data.trim()))
    .map((element) => ({ what: name(element), ratio: ratio(rgb(getComputedStyle(element).color), background(element)) }));
  const edges = [...document.querySelectorAll('button, summary, select, #reply')].filter(visible).map((control) => {
    const style = getComputedStyle(control);
    const around = background(control.parentElement);
    const sides = ['Top', 'Right', 'Bottom', 'Left'].filter((side) => parseFloat(style[`border${side}Width`]) > 0)
      .map((side) => ratio(rgb(style[`border${side}Color`]), around));
    const fill = rgb(style.backgroundColor);
    return { what: name(control), ratio: Math.max(...sides, fill ? ratio(fill, around) : 1) };
  });
  const reply = document.getElementById('reply');
  reply.focus();
  const replyStyle = getComputedStyle(reply);
  return {
    theme: document.documentElement.dataset.theme,
    texts,
    edges,
    placeholder: ratio(rgb(getComputedStyle(reply, '::placeholder').color), background(reply)),
    focusRing: ratio(rgb(replyStyle.outlineColor), background(reply.parentElement)),
  };
}

// The element with the focus, by its id, its key under the game ("key 1"),
// or its parent's id and its tag ("settings summary"); the page itself is
// "body".
export function focusedName() {
  const element = document.activeElement;
  if (element.dataset.key) return `key ${element.dataset.key}`;
  return element.id || `${element.parentElement.id ? `${element.parentElement.id} ` : ''}${element.tagName.toLowerCase()}`;
}
