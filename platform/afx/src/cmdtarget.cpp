/*
 * Finds the handler for a command, an update request or a message in a chain of tables and calls
 * it. OnCmdMsg serves three purposes, told apart by its second argument: null runs the command, a
 * probe only asks whether a handler exists, and any other object is passed to the update handler.
 * DoUpdate combines the last two to settle an item's state.
 */
#include "pelx/afx/cmdtarget.h"

const CMessageMapEntry* CMessageMap::Find(CMessageMapEntry::Kind kind, UINT id) const {
    // The object's own table comes before its bases, so a derived handler hides an inherited one;
    // within a table the earliest entry wins. Both ends of a range count.
    for (const CMessageMap* m = this; m; m = m->base_)
        for (const auto& e : m->entries_)
            if (e.kind == kind && id >= e.first && id <= e.last)
                return &e;
    return nullptr;
}

const CMessageMap* CCmdTarget::ThisMap() {
    static const CMessageMap map;
    return &map;
}

bool CCmdTarget::HandleOwn(UINT id, CCmdUI* ui) {
    const CMessageMap* map = GetMessageMap();
    if (!ui || ui->probe_) {
        const auto* e = map->Find(CMessageMapEntry::Kind::Command, id);
        if (!e)
            return false;
        if (!ui)
            e->command(*this, id);
        return true;
    }
    const auto* e = map->Find(CMessageMapEntry::Kind::UpdateUI, id);
    if (!e)
        return false;
    // Cleared before the call, so a handler counts as final unless it sets the flag to let others
    // be asked.
    ui->m_bContinueRouting = false;
    e->update(*this, ui);
    return !ui->m_bContinueRouting;
}

bool CCmdTarget::OnCmdMsg(UINT id, CCmdUI* ui) {
    return HandleOwn(id, ui);
}

bool CCmdTarget::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const auto* e = GetMessageMap()->Find(CMessageMapEntry::Kind::Message, msg);
    if (!e)
        return false;
    result = e->message(*this, wParam, lParam);
    return true;
}

bool CCmdTarget::HasCommandHandler(UINT id) {
    CCmdUI probe(id);
    probe.probe_ = true;
    return OnCmdMsg(id, &probe);
}

void CCmdUI::Enable(bool on) {
    m_bEnabled = on;
    m_bEnableChanged = true;
}
void CCmdUI::SetCheck(int check) {
    m_nCheck = check;
}
void CCmdUI::SetRadio(bool on) {
    m_bRadio = on;
    m_nCheck = on ? 1 : 0;
}
void CCmdUI::SetText(const std::string& text) {
    m_strText = text;
    m_bTextSet = true;
}

void CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
    m_bEnableChanged = false;
    if (!target)
        return;
    if (target->OnCmdMsg(m_nID, this))
        if (m_bEnableChanged || !disableIfNoHandler)
            return;
    // A handler that set only the text leaves enabling open; the item is then enabled exactly if
    // some target handles its command.
    if (disableIfNoHandler && !m_bEnableChanged)
        Enable(target->HasCommandHandler(m_nID));
}
