// The release date of an offered update, in the medium date style of the page's language.
import type { Language } from "../texts/types";

const LOCALES: Record<Language, string> = { en: "en-US", zh: "zh-CN" };
const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/**
 * null without a date; the text unchanged when it does not read as a date. A bare calendar
 * date is taken as that day here: read as UTC midnight it would show the day before west
 * of Greenwich.
 */
export function formatReleaseDate(date: string | null | undefined, language: Language): string | null {
  if (date === null || date === undefined || date.trim() === "") return null;
  const calendar = DATE_ONLY.exec(date.trim());
  const parsed = calendar
    ? new Date(Number(calendar[1]), Number(calendar[2]) - 1, Number(calendar[3]))
    : new Date(Date.parse(date));
  if (Number.isNaN(parsed.getTime())) return date;
  return new Intl.DateTimeFormat(LOCALES[language], { dateStyle: "medium" }).format(parsed);
}
