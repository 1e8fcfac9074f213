#pragma once

#include <QFile>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A safetensors checkpoint mapped into memory. Tensors stay in the file's pages: the float16 weights of a
// large model are never copied, and two recognizers that open the same file share its pages.
class SafetensorsFile
{
public:
    struct Tensor
    {
        std::string dtype;
        std::vector<int64_t> shape;
        const unsigned char *data = nullptr;
        size_t byteCount = 0;
    };

    explicit SafetensorsFile(const QString &path);
    SafetensorsFile(const SafetensorsFile &) = delete;
    SafetensorsFile &operator=(const SafetensorsFile &) = delete;

    bool contains(const std::string &name) const;
    const Tensor &tensor(const std::string &name) const;
    // The tensor's float16 values, after checking its type and shape.
    const uint16_t *halfTensor(const std::string &name, const std::vector<int64_t> &shape) const;
    size_t tensorCount() const { return m_tensors.size(); }

private:
    std::unique_ptr<QFile> m_file;
    std::map<std::string, Tensor> m_tensors;
};
