// Local calendar date keys ("2026-03-07"). Days move along the local calendar, never by
// 86,400-second steps, so daylight-saving changes cannot skip or repeat a day.

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

export function localDateKey(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The same local calendar day moved by `days` (negative for earlier), at local noon. */
export function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days, 12);
}

/** First and last key of the window of `days` days that ends today. */
export function dayWindow(days: number, now: Date): { startDate: string; endDate: string } {
  return { startDate: localDateKey(addDays(now, -(days - 1))), endDate: localDateKey(now) };
}
