/*
 * Works out which pages to print by limiting the requested range to the document's pages; a from
 * page of 0 requests them all.
 */
#include "pelx/afx/printinfo.h"

#include <algorithm>

UINT CPrintInfo::GetFromPage() const {
    if (m_nFromPage == 0)
        return m_nMinPage;
    // Reversed bounds are swapped: from 8 to 3 within 1 to 5 prints pages 3 to 5.
    return std::clamp(std::min(m_nFromPage, m_nToPage ? m_nToPage : m_nFromPage), m_nMinPage,
                      std::max(m_nMinPage, m_nMaxPage));
}

UINT CPrintInfo::GetToPage() const {
    if (m_nFromPage == 0)
        return m_nMaxPage;
    return std::clamp(std::max(m_nFromPage, m_nToPage), m_nMinPage,
                      std::max(m_nMinPage, m_nMaxPage));
}

std::vector<UINT> CPrintInfo::Pages() const {
    std::vector<UINT> out;
    if (m_nMaxPage < m_nMinPage)
        return out;
    for (UINT p = GetFromPage(); p <= GetToPage(); ++p)
        out.push_back(p);
    return out;
}
