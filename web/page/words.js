// The page's own words in the page's language. The page's script is the same
// for every language: the Polish words stand in the code, each in words(),
// and a page in another language carries their translations (web/po/, put
// into the page by the build as a JSON block). A word with a context is
// keyed as gettext keys it, the context and the text joined by "\u0004".
let language = 'pl';
let translations = {};

// Takes the page's language and its words, before anything is said.
export function useWords(code, given) {
  language = code;
  translations = given;
}

export const pageLanguage = () => language;

export function words(polish, context) {
  const key = context ? `${context}\u0004${polish}` : polish;
  return Object.hasOwn(translations, key) ? translations[key] : polish;
}
