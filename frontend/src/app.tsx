// The page root: picks the view for this window and keeps the page-wide subscriptions.
import { Component, type ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";
import { follow, windowLabel } from "./bridge/client";
import { settings } from "./stores/settings";
import { VIEWS } from "./views";

export const NOTCH_UNAVAILABLE_MESSAGE = "Notch mode is unavailable on this display. Tandlet will stay in the menu bar.";

/** The query parameter, else this window's label, else "main" (which shows nothing). */
export function chooseKind(search: string, label: string | null): string {
  return new URLSearchParams(search).get("window") || label || "main";
}

export function notchAlertText(payload: unknown): string {
  const reason = (payload as { fallbackReason?: unknown } | null)?.fallbackReason;
  return typeof reason === "string" && reason !== ""
    ? `${NOTCH_UNAVAILABLE_MESSAGE}\n\nReason: ${reason}`
    : NOTCH_UNAVAILABLE_MESSAGE;
}

/** Settings synchronisation and the notch alert run on every page for its whole life. */
export function startPageSubscriptions(): () => void {
  void settings.loadSettings();
  const stopSettings = follow("settings:changed", (payload) => settings.applySettings(payload));
  const stopNotch = follow("notch:unavailable", (payload) => window.alert(notchAlertText(payload)));
  return () => {
    stopSettings();
    stopNotch();
  };
}

export function Root({ kind }: { kind: string }) {
  useEffect(startPageSubscriptions, []);
  const View = VIEWS.get(kind);
  return View ? <View /> : null;
}

interface BoundaryState {
  failed: boolean;
}

/** After any render failure the page shows one quiet line instead of a broken view. */
export class RenderBoundary extends Component<{ children?: ComponentChildren }, BoundaryState> {
  state: BoundaryState = { failed: false };

  static getDerivedStateFromError(): BoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error("Tandlet render failed", error);
    if (!this.state.failed) this.setState({ failed: true });
  }

  render() {
    if (this.state.failed) return <div class="render-failed">Timer failed to render.</div>;
    return this.props.children;
  }
}

export function currentKind(): string {
  return chooseKind(window.location.search, windowLabel());
}
