import { useEffect } from "preact/hooks";
import { settings } from "../stores/settings";
import { expeditionTexts, useLanguage } from "../texts/language";
import { Placeholder } from "./Placeholder";

// Placeholder until the expedition log lands.
export function ActivityView() {
  const x = expeditionTexts(useLanguage());
  useEffect(() => void settings.loadSettings(), []);
  return <Placeholder kind="activity" title={x.title} lines={[x.subtitle]} />;
}
