// Which text table a page uses, and the document language that goes with it.
import { useEffect } from "preact/hooks";
import { useStore } from "../stores/store";
import { settings } from "../stores/settings";
import { ACTIVITY_TEXTS } from "./activity";
import { MAIN_TEXTS } from "./main";
import type { ActivityTexts, Language, MainTexts } from "./types";

export interface PreferredLanguages {
  languages?: readonly string[];
  language?: string;
}

/**
 * "system" follows the web view's first preferred language; only Chinese and English exist,
 * and a value the tables do not know is English.
 */
export function resolveLanguage(
  setting: string,
  preferred: PreferredLanguages = typeof navigator === "undefined" ? {} : navigator,
): Language {
  if (setting === "zh" || setting === "en") return setting;
  if (setting !== "system") return "en";
  const list = preferred.languages ?? [];
  const first = (list.length > 0 ? list[0] : preferred.language) ?? "";
  return first.toLowerCase().startsWith("zh") ? "zh" : "en";
}

export const mainTexts = (language: Language): MainTexts => MAIN_TEXTS[language];
export const activityTexts = (language: Language): ActivityTexts => ACTIVITY_TEXTS[language];

/** The resolved language of the saved setting. */
export function useLanguage(): Language {
  return resolveLanguage(useStore(settings.store, (s) => s.language));
}

export function useTexts(): MainTexts {
  return mainTexts(useLanguage());
}

/** The document language of a table: assistive tools pick their voice and rules from it. */
export const documentLanguage = (language: Language): string => (language === "zh" ? "zh-Hans" : "en");

/** Keeps `<html lang>` on the language the view shows. */
export function useDocumentLanguage(language: Language): void {
  useEffect(() => {
    document.documentElement.lang = documentLanguage(language);
  }, [language]);
}
