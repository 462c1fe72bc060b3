// The expedition log's figures, computed in the page from the 84-day activity data.
// Everything here is pure: the view passes the data and the current time.
import { addDays, localDateKey } from "../../format/date";
import type { ActivityData, HeatmapDay, HourlyActivityBucket } from "../../stores/activity";
import type { BadgeGroupId, BadgeUnit, ActivityTexts } from "../../texts/types";
import { nextTab } from "../tabList";

export type Level = 0 | 1 | 2 | 3 | 4;

export interface MapDay extends HeatmapDay {
  level: Level;
  minutes: number;
}

export interface WeekTotal {
  week: number; // 1 (seven weeks ago) .. 8 (this week)
  focusSeconds: number;
  sessionCount: number;
}

export interface Badge {
  id: string;
  icon: string;
  current: number;
  target: number;
  unit: BadgeUnit;
  earned: boolean;
  progress: number;
}

export interface BadgeGroup {
  id: BadgeGroupId;
  badges: Badge[];
}

export interface BuddyNote {
  peakStartHour: number;
  currentWeekFocusSeconds: number;
  previousWeekFocusSeconds: number;
}

export interface ActivityModel {
  today: string;
  mapDays: MapDay[];
  dailyDistance: MapDay[];
  dailyAverageSeconds: number;
  dailyPeakSeconds: number;
  weeklyTrail: WeekTotal[];
  thisWeekFocusSeconds: number;
  thisWeekSessions: number;
  weeklyGrowthPercent: number | null;
  startHours: HourlyActivityBucket[];
  peakStartHour: number | null;
  peakStartHours: number[];
  hasActivity: boolean;
  buddyNote: BuddyNote | null;
  badgeGroups: BadgeGroup[];
  unlockedBadgeCount: number;
  nextBadge: Badge | null;
  nextStreakMilestone: number | null;
}

export const MAP_DAYS = 35;
export const DISTANCE_DAYS = 14;
export const TRAIL_WEEKS = 8;
export const STREAK_MILESTONES = [3, 7, 14, 21, 30, 66] as const;
export const BADGE_TOTAL = 18;

const GROUPS: readonly { id: BadgeGroupId; prefix: string; unit: BadgeUnit; targets: readonly number[] }[] = [
  { id: "streak", prefix: "streak", unit: "days", targets: STREAK_MILESTONES },
  { id: "count", prefix: "count", unit: "focus", targets: [1, 10, 50, 100, 250, 500] },
  { id: "rhythm", prefix: "hours", unit: "hours", targets: [10, 25, 50, 100, 250, 500] },
];

/** Counts from the back end are unsigned; anything else is treated as nothing. */
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0);

export function levelFor(seconds: number): Level {
  if (!(seconds > 0)) return 0;
  if (seconds < 1500) return 1;
  if (seconds < 3000) return 2;
  if (seconds < 4500) return 3;
  return 4;
}

function mapDay(date: string, entry: HeatmapDay | undefined): MapDay {
  const focusSeconds = count(entry?.focusSeconds);
  return {
    date,
    focusSeconds,
    sessionCount: count(entry?.sessionCount),
    level: levelFor(focusSeconds),
    minutes: Math.floor(focusSeconds / 60),
  };
}

/**
 * The seven days, Monday to Sunday, of the week `offset` weeks from this one (0 = this
 * week). Days later than today count nothing even when the data has an entry for them.
 */
export function weekDays(now: Date, offset: number, byDate: ReadonlyMap<string, HeatmapDay>): MapDay[] {
  const today = localDateKey(now);
  const sinceMonday = (now.getDay() + 6) % 7;
  const monday = addDays(now, offset * 7 - sinceMonday);
  return Array.from({ length: 7 }, (_, i) => {
    const date = localDateKey(addDays(monday, i));
    return mapDay(date, date > today ? undefined : byDate.get(date));
  });
}

function badgeIcon(prefix: string, target: number): string {
  if (prefix === "count") return target === 1 ? "◆" : String(target);
  if (prefix === "hours") return `${target}H`;
  return String(target);
}

export function buildBadgeGroups(data: ActivityData): BadgeGroup[] {
  const measures: Record<BadgeGroupId, number> = {
    streak: count(data.streak.longestStreakDays),
    count: count(data.statistics.totalSessions),
    rhythm: count(data.statistics.totalFocusSeconds) / 3600,
  };
  return GROUPS.map(({ id, prefix, unit, targets }) => ({
    id,
    badges: targets.map((target) => {
      const current = measures[id];
      return {
        id: `${prefix}-${target}`,
        icon: badgeIcon(prefix, target),
        current,
        target,
        unit,
        earned: current >= target,
        progress: Math.min(1, current / target),
      };
    }),
  }));
}

/** The unearned badge closest to done; the earlier one in group and target order wins a tie. */
export function pickNextBadge(groups: readonly BadgeGroup[]): Badge | null {
  let best: Badge | null = null;
  for (const group of groups) {
    for (const badge of group.badges) {
      if (!badge.earned && (best === null || badge.progress > best.progress)) best = badge;
    }
  }
  return best;
}

export function buildActivityModel(data: ActivityData, now: Date): ActivityModel {
  const today = localDateKey(now);
  const byDate = new Map<string, HeatmapDay>();
  for (const day of data.heatmap ?? []) byDate.set(day.date, day);

  const mapDays: MapDay[] = [];
  for (let back = MAP_DAYS - 1; back >= 0; back--) {
    const date = localDateKey(addDays(now, -back));
    mapDays.push(mapDay(date, byDate.get(date)));
  }
  const dailyDistance = mapDays.slice(-DISTANCE_DAYS);
  const distanceSeconds = dailyDistance.map((d) => d.focusSeconds);

  const weeklyTrail: WeekTotal[] = [];
  for (let week = 1; week <= TRAIL_WEEKS; week++) {
    const days = weekDays(now, week - TRAIL_WEEKS, byDate);
    weeklyTrail.push({
      week,
      focusSeconds: days.reduce((sum, d) => sum + d.focusSeconds, 0),
      sessionCount: days.reduce((sum, d) => sum + d.sessionCount, 0),
    });
  }
  const thisWeek = weeklyTrail[TRAIL_WEEKS - 1];
  const lastWeek = weeklyTrail[TRAIL_WEEKS - 2];
  const current = thisWeek.focusSeconds;
  const previous = lastWeek.focusSeconds;

  const byHour = new Map<number, HourlyActivityBucket>();
  for (const bucket of data.hourlySummary ?? []) byHour.set(bucket.hour, bucket);
  const startHours = Array.from({ length: 24 }, (_, hour) => ({
    hour,
    focusSeconds: count(byHour.get(hour)?.focusSeconds),
    sessionCount: count(byHour.get(hour)?.sessionCount),
  }));
  const mostStarts = Math.max(...startHours.map((b) => b.sessionCount));
  const peakStartHours = mostStarts > 0 ? startHours.filter((b) => b.sessionCount === mostStarts).map((b) => b.hour) : [];
  const peakStartHour = peakStartHours.length > 0 ? peakStartHours[0] : null;
  const hasActivity = count(data.statistics.totalSessions) > 0;

  const badgeGroups = buildBadgeGroups(data);
  const currentStreak = count(data.streak.currentStreakDays);

  return {
    today,
    mapDays,
    dailyDistance,
    dailyAverageSeconds: Math.round(distanceSeconds.reduce((a, b) => a + b, 0) / DISTANCE_DAYS),
    dailyPeakSeconds: Math.max(0, ...distanceSeconds),
    weeklyTrail,
    thisWeekFocusSeconds: current,
    thisWeekSessions: thisWeek.sessionCount,
    weeklyGrowthPercent: previous === 0 ? null : Math.round(((current - previous) / previous) * 100),
    startHours,
    peakStartHour,
    peakStartHours,
    hasActivity,
    buddyNote:
      hasActivity && peakStartHour !== null
        ? { peakStartHour, currentWeekFocusSeconds: current, previousWeekFocusSeconds: previous }
        : null,
    badgeGroups,
    unlockedBadgeCount: badgeGroups.reduce((n, g) => n + g.badges.filter((b) => b.earned).length, 0),
    nextBadge: pickNextBadge(badgeGroups),
    nextStreakMilestone: STREAK_MILESTONES.find((m) => m > currentStreak) ?? null,
  };
}

// ---- texts built from the model ------------------------------------------------------

export const pad2 = (n: number) => String(n).padStart(2, "0");

export function buddyNoteText(model: ActivityModel, x: ActivityTexts): string {
  const note = model.buddyNote;
  if (note) {
    const delta = Math.round((note.currentWeekFocusSeconds - note.previousWeekFocusSeconds) / 60);
    return x.buddySummary(note.peakStartHour, delta === 0 ? 0 : delta); // no "-0"
  }
  return model.hasActivity ? x.noRecentBuddyNote : x.emptyBuddyNote;
}

/** Whole numbers as they are, others with one decimal (3.5). */
export function badgeFigure(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(1);
}

export function badgeStatus(badge: Badge, x: ActivityTexts): string {
  const unit = x.units[badge.unit];
  return badge.earned
    ? `${x.achieved} · ${badgeFigure(badge.current)} ${unit}`
    : `${badgeFigure(badge.current)} / ${badge.target} ${unit}`;
}

export function peakHoursText(model: ActivityModel, x: ActivityTexts): string {
  if (model.peakStartHours.length === 0) return x.noStartHour;
  return `${model.peakStartHours.map((h) => `${pad2(h)}:00`).join(" / ")} · ${x.mostStarts}`;
}

/** Fill of the next-checkpoint meter, 0..1; full once every camp is reached. */
export function checkpointFill(currentStreakDays: number, milestone: number | null): number {
  return milestone === null ? 1 : Math.min(1, count(currentStreakDays) / milestone);
}

// ---- chart geometry --------------------------------------------------------------------

/** Bar height in percent of the plot, never below `floor` so that empty bars keep a place. */
export function barPercent(value: number, largest: number, floor: number): number {
  return Math.max(floor, (value / Math.max(largest, 1)) * 100);
}

export const TRAIL_WIDTH = 560;
export const TRAIL_HEIGHT = 128;
export const TRAIL_GUIDES = [16, 64, 116] as const;

export interface TrailPoint {
  x: number;
  y: number;
}

export function trailPoints(totals: readonly number[]): TrailPoint[] {
  const largest = Math.max(1, ...totals);
  const last = Math.max(1, totals.length - 1);
  return totals.map((v, i) => ({
    x: 14 + (i / last) * 532,
    y: TRAIL_HEIGHT - 12 - (v / largest) * 100,
  }));
}

/** A step line: across to each point's x, then up or down to its y. */
export function trailPath(points: readonly TrailPoint[]): string {
  if (points.length === 0) return "";
  const [first, ...rest] = points;
  return [`M ${first.x} ${first.y}`, ...rest.map((p) => `H ${p.x} V ${p.y}`)].join(" ");
}

export function weekHours(seconds: number): string {
  return (seconds / 3600).toFixed(1);
}

// ---- tabs -------------------------------------------------------------------------------

export const TABS = ["map", "insights", "badges"] as const;
export type Tab = (typeof TABS)[number];

/** The tab a key moves to from `current`, or null for keys the tab bar leaves alone. */
export const tabForKey = (current: Tab, key: string): Tab | null => nextTab(TABS, current, key);
