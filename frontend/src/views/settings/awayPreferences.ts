// The FOCUS tab's pausing-while-away rows: the two preferences for this view's life, read
// when the view starts.
import { type AwayState, createAwayPreferences } from "../../stores/awayPreferences";
import { useLoaded } from "./useLoaded";

export type AwayPreferencesView = AwayState & { togglePause: () => void; proposeMinutes: (value: number | string) => void };

export function useAwayPreferences(): AwayPreferencesView {
  const [state, control] = useLoaded(() => createAwayPreferences());
  return { ...state, togglePause: control.togglePause, proposeMinutes: control.proposeMinutes };
}
