// The reader's text size and colours, set before the first paint by the
// page's own first script (window.rozbitekSettings) and remembered across
// visits; the lists in the settings panel choose them.
export function connectSettings(settings, { size, theme }) {
  for (const [name, choice] of Object.entries({ size, theme })) {
    choice.value = settings.chosen()[name] || (name === 'size' ? '100' : '');
    choice.addEventListener('change', () => settings.choose({ ...settings.chosen(), [name]: choice.value }));
  }
  for (const query of ['(prefers-contrast: more)', '(prefers-color-scheme: light)']) {
    matchMedia(query).addEventListener('change', () => settings.apply());
  }
}
