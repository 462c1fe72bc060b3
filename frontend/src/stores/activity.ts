// Focus history for a window of N days, from the four statistics commands.
import { useEffect, useState } from "preact/hooks";
import { follow, invoke, type Invoke, type Listen, listen } from "../bridge/client";
import { dayWindow, localDateKey } from "../format/date";

export interface HeatmapDay {
  date: string;
  focusSeconds: number;
  sessionCount: number;
}

export interface HourlyActivityBucket {
  hour: number;
  focusSeconds: number;
  sessionCount: number;
}

export interface StreakSummary {
  currentStreakDays: number;
  longestStreakDays: number;
}

export interface FocusStatistics {
  totalFocusSeconds: number;
  todayFocusSeconds: number;
  todaySessions: number;
  totalSessions: number;
  currentStreakDays: number;
  longestStreakDays: number;
}

export interface ActivityData {
  heatmap: HeatmapDay[];
  hourlySummary: HourlyActivityBucket[];
  streak: StreakSummary;
  statistics: FocusStatistics;
}

export function emptyActivity(): ActivityData {
  return {
    heatmap: [],
    hourlySummary: [],
    streak: { currentStreakDays: 0, longestStreakDays: 0 },
    statistics: {
      totalFocusSeconds: 0,
      todayFocusSeconds: 0,
      todaySessions: 0,
      totalSessions: 0,
      currentStreakDays: 0,
      longestStreakDays: 0,
    },
  };
}

export interface ActivityState {
  data: ActivityData;
  isActivityLoading: boolean;
}

export interface ActivityDeps {
  call?: Invoke;
  listen?: Listen;
  now?: () => Date;
}

/**
 * Loads N days at start, again on every timer:phase-changed, and whenever the window comes
 * back into view (a window left hidden past midnight would otherwise show yesterday as
 * today). Returns the teardown.
 * Only the newest load may change the state: a slow older load that finishes after a
 * newer one must not put older figures back.
 */
export function startActivityLoader(
  days: number,
  onChange: (state: ActivityState) => void,
  deps: ActivityDeps = {},
): () => void {
  const call = deps.call ?? invoke;
  const now = deps.now ?? (() => new Date());
  let tornDown = false;
  let generation = 0;
  let data = emptyActivity();

  const load = async () => {
    const mine = ++generation;
    onChange({ data, isActivityLoading: true });
    const today = now();
    const { startDate, endDate } = dayWindow(days, today);
    const todayKey = localDateKey(today);
    try {
      const [heatmap, hourlySummary, streak, statistics] = await Promise.all([
        call<HeatmapDay[]>("focus_heatmap", { startDate, endDate }),
        call<HourlyActivityBucket[]>("focus_hourly_summary", { startDate, endDate }),
        call<StreakSummary>("focus_streak", { today: todayKey }),
        call<FocusStatistics>("focus_statistics", { today: todayKey }),
      ]);
      if (tornDown || mine !== generation) return;
      data = { heatmap, hourlySummary, streak, statistics };
    } catch {
      if (tornDown || mine !== generation) return;
      data = emptyActivity();
    }
    onChange({ data, isActivityLoading: false });
  };

  void load();
  const stop = follow("timer:phase-changed", () => void load(), { listen: deps.listen ?? listen });
  const onVisible = () => {
    if (document.visibilityState === "visible") void load();
  };
  document.addEventListener("visibilitychange", onVisible);
  return () => {
    tornDown = true;
    stop();
    document.removeEventListener("visibilitychange", onVisible);
  };
}

export function useActivity(days: number): ActivityState {
  const [state, setState] = useState<ActivityState>({ data: emptyActivity(), isActivityLoading: true });
  useEffect(() => startActivityLoader(days, setState), [days]);
  return state;
}
