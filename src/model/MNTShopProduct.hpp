#pragma once
// One pack of the content catalogue: its identifier (which names its backend lists), display
// name, image address, kind ("music", "sounds" or "video fx") and positions.
#include <cstdint>
#include <string>

#include "model/MNTBaseObject.hpp"
#include "model/MNTProperty.hpp"

class MNTShopProduct : public MNTBaseObject {
    MNT_PROPERTY(std::string, type, Type)

public:
    MNTShopProduct(std::string objectID, std::string productID, std::string name, std::string imageURL, std::string type,
                   int64_t order, int64_t shopOrder)
        : m_type(std::move(type)), m_objectID(std::move(objectID)), m_productID(std::move(productID)), m_name(std::move(name)),
          m_imageURL(std::move(imageURL)), m_order(order), m_shopOrder(shopOrder) {}

    const std::string& objectID() const { return m_objectID; }
    const std::string& productID() const { return m_productID; }
    const std::string& name() const { return m_name; }
    const std::string& imageURL() const { return m_imageURL; }
    int64_t order() const { return m_order; }
    int64_t shopOrder() const { return m_shopOrder; }

private:
    std::string m_objectID;
    std::string m_productID;
    std::string m_name;
    std::string m_imageURL;
    int64_t m_order { 0 };
    int64_t m_shopOrder { 0 };
};
