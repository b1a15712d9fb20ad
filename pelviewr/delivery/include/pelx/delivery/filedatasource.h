#pragma once
// The page on the clipboard: a bitmap file offered as image/bmp (the file's
// bytes) and image/png, read only when a program asks for it. A complete
// answer sets the session's paste event: that is how the viewer learns that
// the target pasted.

#include <QMimeData>
#include <string>

namespace pelx::delivery {

class CFileDataSource : public QMimeData {
    Q_OBJECT
public:
    CFileDataSource(std::string path, std::string eventName);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    const std::string& path() const { return path_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::string path_;
    std::string eventName_;
};

}  // namespace pelx::delivery
