-- A small tea store: two shops, a central warehouse and a consignment store ("/" in its
-- id, never recounted). The stored balances have drifted from the documents; a correction
-- brings them back. Loaded as Big5, by the demo and by the tests, so each odd case a real
-- store holds is here once. Sales returns are split: QTY goes to ASTOCK_ID and BSTOCK_ID,
-- GIVE_QTY stays in STOCK_ID.

INSERT INTO STOCK_ITEM VALUES ('A01', '總倉');
INSERT INTO STOCK_ITEM VALUES ('A02', '台北門市');
INSERT INTO STOCK_ITEM VALUES ('A03', '台中門市');
INSERT INTO STOCK_ITEM VALUES ('B/01', '寄賣倉');

-- Oolong: 91 stored in A01 where the documents give 112, 26 in A02 where they give 39;
-- lent -1 in A02 where the dated lines give -2. B/01 keeps its balance; Z9 is a warehouse
-- the list does not name. Undated lines count nowhere.
INSERT INTO PRODUCT VALUES ('T100', '烏龍茶 300g', 'Y', 'N', 120, 0, 0, 0);
INSERT INTO STORE_QTY VALUES ('T100', 'A01', 100, 91, 0);
INSERT INTO STORE_QTY VALUES ('T100', 'A02', 20, 26, -1);
INSERT INTO STORE_QTY VALUES ('T100', 'A03', 10, 10, 0);
INSERT INTO STORE_QTY VALUES ('T100', 'B/01', 5, 5, 0);
INSERT INTO STORE_QTY VALUES ('T100', 'Z9', 1, 100, 0);
INSERT INTO INSTORAGE_SUB VALUES ('T100', 'A01', 60, 2, '2024/04/01');
INSERT INTO INSTORAGEBK_SUB VALUES ('T100', 'A01', 3, 0, '2024/04/03');
INSERT INTO MOVE_SUB VALUES ('T100', 'A01', 'A02', 30, '2024/04/05');
INSERT INTO MOVE_SUB VALUES ('T100', 'A01', 'A03', 15, '2024/04/05');
INSERT INTO SAL_SUB VALUES ('T100', 'A02', 12, 1, '2024/04/10');
INSERT INTO SAL_SUB VALUES ('T100', 'A01', 9, 1, NULL);
INSERT INTO SALBK_SUB VALUES ('T100', 'A02', 2, 0, 'A02', NULL, 2, 0, '2024/04/12');
INSERT INTO POS_SUB VALUES ('T100', 'A03', 4, '2024/04/11');
INSERT INTO ASMPROD_SRCSUB VALUES ('T100', 'A01', 2, '2024/04/15');
INSERT INTO LEND_SUB VALUES ('T100', 'A02', 3, '2024/04/18');
INSERT INTO LENDBK_SUB VALUES ('T100', 'A02', 1, '2024/04/25');
INSERT INTO LEND_SUB VALUES ('T100', 'A02', 8, NULL);
INSERT INTO LEND_SUB VALUES ('T100', 'B/01', 3, '2024/04/18');

-- Green tea: a split return, store sales of its detail lines, a scrapped line.
INSERT INTO PRODUCT VALUES ('T200', '綠茶 150g', 'Y', 'N', 80, 77, 0, 0);
INSERT INTO STORE_QTY VALUES ('T200', 'A01', 50, 48.5, 0);
INSERT INTO STORE_QTY VALUES ('T200', 'A02', 0, 3, 0);
INSERT INTO STORE_QTY VALUES ('T200', 'A03', 0, 0, 0);
INSERT INTO STORE_QTY VALUES ('T200', 'B/01', 0, 2, 3);
INSERT INTO SALBK_SUB VALUES ('T200', 'A01', 2, 1, 'A02', NULL, 2, NULL, '2024/04/13');
INSERT INTO INSTORAGE_SUB VALUES ('T200', 'A01', 20, 0, '2024/04/02');
INSERT INTO MOVE_SUB VALUES ('T200', 'A01', 'A03', 6, '2024/04/06');
INSERT INTO POS_SUB_DET VALUES ('T200', 'A03', 1.5, '2024/04/11');
INSERT INTO CHGQTY_SUB VALUES ('T200', 'A01', -0.75, '2024/04/20');
INSERT INTO TAKEITEM_SUB VALUES ('T200', 'A01', 2.25, '2024/04/08');
INSERT INTO VOID_SUB VALUES ('T200', 'A01', 1, '2024/04/09');

-- Loose flower tea, by weight: its total needs exact decimals (0.1 + 0.2); A02's stored
-- quantity is empty.
INSERT INTO PRODUCT VALUES ('T300', '花茶 散裝', 'Y', 'N', 2, 0.3, 0.1, 7);
INSERT INTO STORE_QTY VALUES ('T300', 'A01', 0.1, 0.1, 0);
INSERT INTO STORE_QTY VALUES ('T300', 'A02', 0, NULL, 7);
INSERT INTO INSTORAGE_SUB VALUES ('T300', 'A01', 0.2, 0, '2024/04/02');

-- A tea set assembled from its bill of materials: it keeps no stock, so its balances are
-- held at 0 whatever its documents say, and its cost is its bill's.
INSERT INTO PRODUCT VALUES ('C300', '茶具組', 'N', 'Y', 0, 5, 5, 5);
INSERT INTO PD_BOM VALUES ('C300', 'T100', 150);
INSERT INTO PD_BOM VALUES ('C300', 'CUP', 85.5);
INSERT INTO STORE_QTY VALUES ('C300', 'A01', 4, 4, 1);
INSERT INTO STORE_QTY VALUES ('C300', 'A02', 1, 1, 0);
INSERT INTO STORE_QTY VALUES ('C300', 'A03', 0, 0, 0);
INSERT INTO STORE_QTY VALUES ('C300', 'B/01', 0, 2, 0);
INSERT INTO ASMPROD_TARSUB VALUES ('C300', 'A01', 2, '2024/04/15');
INSERT INTO CHGQTY_SUB VALUES ('C300', 'A02', 1, '2024/04/20');
INSERT INTO LEND_SUB VALUES ('C300', 'A01', 1, '2024/04/18');
INSERT INTO LENDBK_SUB VALUES ('C300', 'A01', 1, '2024/04/22');
INSERT INTO LEND_SUB VALUES ('C300', 'A02', 1, '2024/04/19');

-- A gift box without a bill of materials and without balance rows.
INSERT INTO PRODUCT VALUES ('K400', '禮盒', 'N', 'Y', 60, 2, 2, 0);

-- A service: it keeps no stock and keeps its own cost.
INSERT INTO PRODUCT VALUES ('S900', '包裝服務', 'N', 'N', 10, 3, 0, 0);
INSERT INTO STORE_QTY VALUES ('S900', 'A01', 0, 3, 0);
INSERT INTO STORE_QTY VALUES ('S900', 'A02', 0, 0, 0);
INSERT INTO STORE_QTY VALUES ('S900', 'A03', 0, 0, 0);
INSERT INTO STORE_QTY VALUES ('S900', 'B/01', 0, 0, 0);
INSERT INTO SAL_SUB VALUES ('S900', 'A01', 3, 0, '2024/04/16');

-- Cups: lent without lending lines, and sold in A02, where they have no balance row.
INSERT INTO PRODUCT VALUES ('CUP', '茶杯', 'Y', 'N', 85.5, 12, 12, 0);
INSERT INTO STORE_QTY VALUES ('CUP', 'A01', 12, 12, 2);
INSERT INTO SAL_SUB VALUES ('CUP', 'A02', 1, 0, '2024/04/16');

-- Tea bags, with a Chinese id and empty totals.
INSERT INTO PRODUCT VALUES ('茶包', '茶包 20入', 'Y', 'N', NULL, NULL, NULL, NULL);
INSERT INTO STORE_QTY VALUES ('茶包', 'A01', 1.5, 1.5, 0);
INSERT INTO STORE_QTY VALUES ('茶包', 'A02', 0, 0, -1);
INSERT INTO POS_SUB VALUES ('茶包', 'A01', 0.5, '2024/04/11');
INSERT INTO LEND_SUB VALUES ('茶包', 'A02', 2, '2024/04/18');
INSERT INTO LENDBK_SUB VALUES ('茶包', 'A02', 1, '2024/04/24');

-- A scrap line saved without a product: a correction deletes it.
INSERT INTO VOID_SUB VALUES (NULL, 'A01', 9, '2024/04/09');
